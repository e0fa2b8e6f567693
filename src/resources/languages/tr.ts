<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr_TR" sourcelanguage="en_US">
<context>
    <name>LoadingBox</name>
    <message>
        <source>Cancel</source>
        <translation>İptal</translation>
    </message>
    <message>
        <source>Checking for updatable version</source>
        <translation>Güncellemeler denetleniyor...</translation>
    </message>
</context>
<context>
    <name>ProgressBox</name>
    <message>
        <source>Cancel</source>
        <translation>İptal</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>İndiriliyor...</translation>
    </message>
    <message>
        <source>Time left </source>
        <translation>Kalan süre</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Already the latest version</source>
        <translation>En son sürümü kullanıyorsunuz</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Devam</translation>
    </message>
    <message>
        <source>Current version</source>
        <translation>Geçerli sürüm</translation>
    </message>
    <message>
        <source>Download Complete!</source>
        <translation>İndirme tamamlandı!</translation>
    </message>
    <message>
        <source>Download failed!</source>
        <translation>İndirme başarısız oldu!</translation>
    </message>
    <message>
        <source>Installation requires a restart of the program, do you want to continue?</source>
        <translation>Kurulum için programın yeniden başlatılması gerekiyor. Devam etmek istediğinizden emin misiniz?</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Daha sonra</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Tamam</translation>
    </message>
    <message>
        <source>Please make sure your network connection is working and try again.</source>
        <translation>Ağ bağlantısı kurulamadı. Lütfen ağ bağlantınızı kontrol edin.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Çıkış</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Yeniden dene</translation>
    </message>
    <message>
        <source>The update could not be verified. Nothing was installed.</source>
        <translation>Güncelleme doğrulanamadı. Hiçbir şey yüklenmedi.</translation>
    </message>
    <message>
        <source>The installer could not be started. Nothing was changed.</source>
        <translation>Yükleyici başlatılamadı. Hiçbir şey değiştirilmedi.</translation>
    </message>
    <message>
        <source>The last update could not be installed.</source>
        <translation>Son güncelleme yüklenemedi.</translation>
    </message>
    <message>
        <source>The last update was installed, but the program did not start.</source>
        <translation>Son güncelleme yüklendi, ancak program başlamadı.</translation>
    </message>
</context>
<context>
    <name>TrayWidget</name>
    <message>
        <source>Home</source>
        <translation>Ana Sayfa</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Çıkış</translation>
    </message>
</context>
<context>
    <name>UpdateInfoBox</name>
    <message>
        <source>A new version is available.</source>
        <translation>Yeni bir sürüm mevcut.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Kapat</translation>
    </message>
    <message>
        <source>Released Date</source>
        <translation>Yayın tarihi</translation>
    </message>
    <message>
        <source>Software updata</source>
        <translation>Yazılım Güncellemesi</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Güncelle</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Sürüm</translation>
    </message>
</context>
<context>
    <name>VersionUpdate</name>
    <message>
        <source>%1 minutes</source>
        <translation>%1 dakika</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 saniye</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 dakika</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 saniye</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>yaklaşık %1 saat</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>yaklaşık bir saat</translation>
    </message>
</context>
</TS>
