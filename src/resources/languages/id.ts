<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="id_ID" sourcelanguage="en_US">
<context>
    <name>LoadingBox</name>
    <message>
        <source>Cancel</source>
        <translation>Batal</translation>
    </message>
    <message>
        <source>Checking for updatable version</source>
        <translation>Memeriksa pembaruan...</translation>
    </message>
</context>
<context>
    <name>ProgressBox</name>
    <message>
        <source>Cancel</source>
        <translation>Batal</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Mengunduh...</translation>
    </message>
    <message>
        <source>Time left </source>
        <translation>Sisa waktu</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Already the latest version</source>
        <translation>Anda sudah menggunakan versi terbaru</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Lanjutkan</translation>
    </message>
    <message>
        <source>Current version</source>
        <translation>Versi saat ini</translation>
    </message>
    <message>
        <source>Download Complete!</source>
        <translation>Unduhan selesai!</translation>
    </message>
    <message>
        <source>Download failed!</source>
        <translation>Unduhan gagal!</translation>
    </message>
    <message>
        <source>Installation requires a restart of the program, do you want to continue?</source>
        <translation>Instalasi memerlukan program dimulai ulang. Apakah Anda yakin ingin melanjutkan?</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Nanti</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Please make sure your network connection is working and try again.</source>
        <translation>Koneksi jaringan gagal. Periksa koneksi jaringan Anda.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Keluar</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Coba Lagi</translation>
    </message>
    <message>
        <source>The update could not be verified. Nothing was installed.</source>
        <translation>Pembaruan tidak dapat diverifikasi. Tidak ada yang dipasang.</translation>
    </message>
    <message>
        <source>The installer could not be started. Nothing was changed.</source>
        <translation>Penginstal tidak dapat dijalankan. Tidak ada yang diubah.</translation>
    </message>
    <message>
        <source>The last update could not be installed.</source>
        <translation>Pembaruan terakhir tidak dapat diinstal.</translation>
    </message>
    <message>
        <source>The last update was installed, but the program did not start.</source>
        <translation>Pembaruan terakhir telah diinstal, tetapi program tidak berjalan.</translation>
    </message>
</context>
<context>
    <name>TrayWidget</name>
    <message>
        <source>Home</source>
        <translation>Beranda</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Keluar</translation>
    </message>
</context>
<context>
    <name>UpdateInfoBox</name>
    <message>
        <source>A new version is available.</source>
        <translation>Versi baru tersedia.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Tutup</translation>
    </message>
    <message>
        <source>Released Date</source>
        <translation>Tanggal rilis</translation>
    </message>
    <message>
        <source>Software updata</source>
        <translation>Pembaruan Perangkat Lunak</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Perbarui</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Versi</translation>
    </message>
</context>
<context>
    <name>VersionUpdate</name>
    <message>
        <source>%1 minutes</source>
        <translation>%1 menit</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 detik</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 menit</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 detik</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>sekitar %1 jam</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>sekitar satu jam</translation>
    </message>
</context>
</TS>
