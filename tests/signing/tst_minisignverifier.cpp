/*
 * Tests MinisignVerifier and PackageVerifier against real minisign signatures made in a temporary
 * folder, using two keys made once in initTestCase. The rows cover parsing of public-key lines,
 * malformed .minisig texts, signatures checked over a file in both the prehashed and the legacy
 * form, and the combined digest-and-signature outcome of PackageVerifier::check. They also cover a
 * reader that fails part way. Each row starts from a good signature and changes one thing, most
 * often one line through withLine, so that a failure points at that change.
 */
#include "minisignfixture.h"
#include "testfiles.h"

#include "signing/minisignverifier.h"
#include "signing/packageverifier.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Gives the digest in lowercase hex. The "upper" row of packageCheck turns it to capitals to show
// that case is not held against it.
QString md5Of(const QByteArray &content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

// The open file's bytes through a mapping (an empty file maps to nothing).
QByteArrayView mapped(QFile &file)
{
    const qint64 size = file.size();
    const uchar *bytes = size > 0 ? file.map(0, size) : nullptr;
    // A failed mapping also gives an empty view.
    return bytes ? QByteArrayView(reinterpret_cast<const char *>(bytes), size) : QByteArrayView();
}

// Replaces the line at index of a .minisig text.
QByteArray withLine(const QByteArray &text, int index, const QByteArray &line)
{
    // Splitting and joining on '\n' leaves every other line untouched, including an empty last
    // one. index must exist in the split text.
    QList<QByteArray> lines = text.split('\n');
    lines[index] = line;
    return lines.join('\n');
}
} // namespace

class tst_MinisignVerifier : public QObject
{
    Q_OBJECT

private:
    // Holds the keys and every signed file for the whole test case.
    QTemporaryDir m_dir;
    std::unique_ptr<MinisignFixture> m_minisign;
    // Base64 public-key lines as makeKey returns them.
    QString m_key;
    QString m_otherKey;
    // Spans several read blocks and ends inside one.
    QByteArray m_content;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase();
    void publicKey_data();
    void publicKey();
    void malformedSignature_data();
    void malformedSignature();
    void signatureOverFile_data();
    void signatureOverFile();
    void packageCheck_data();
    void packageCheck();
    void readError_data();
    void readError();
};

void tst_MinisignVerifier::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_minisign = std::make_unique<MinisignFixture>(m_dir.path());
    m_key = m_minisign->makeKey(QStringLiteral("vendor"));
    m_otherKey = m_minisign->makeKey(QStringLiteral("other"));
    // An empty key means the minisign tool failed. Every later test needs both keys.
    QVERIFY(!m_key.isEmpty() && !m_otherKey.isEmpty());
    // The loop appends i*7919 and a space ("0 7919 15838 …") until the content passes 3 MiB + 1234
    // bytes.
    for (qint64 i = 0; m_content.size() < 3 * 1024 * 1024 + 1234; ++i)
        m_content += QByteArray::number(i * 7919) + ' ';
}

void tst_MinisignVerifier::publicKey_data()
{
    // "%1" stands for the key minisign made.
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("valid");
    QTest::newRow("made by minisign") << "%1" << true;
    QTest::newRow("with spaces around") << " %1 " << true;
    QTest::newRow("cut short") << "%1-cut" << false;
    QTest::newRow("not base64") << "%1*" << false;
    QTest::newRow("empty") << "" << false;
    // The right length, but no "Ed" in front: 42 zero bytes.
    QTest::newRow("wrong algorithm")
        << QString::fromLatin1(QByteArray(42, '\0').toBase64()) << false;
}

void tst_MinisignVerifier::publicKey()
{
    QFETCH(QString, line);
    QFETCH(bool, valid);
    line.replace(QStringLiteral("%1"), m_key);
    if (line.endsWith(QStringLiteral("-cut")))
        line = line.left(40);
    QString error;
    const MinisignVerifier::PublicKey key = MinisignVerifier::parsePublicKey(line, &error);
    // A line gives a valid key exactly when no error text is set.
    QCOMPARE(key.isValid(), valid);
    QCOMPARE(error.isEmpty(), valid);
    if (valid)
        QCOMPARE(key.text, m_key);
}

void tst_MinisignVerifier::malformedSignature_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("empty") << "empty";
    QTest::newRow("truncated to three lines") << "three lines";
    QTest::newRow("signature line cut short") << "short signature";
    QTest::newRow("garbled base64") << "garbled";
    QTest::newRow("no trusted comment prefix") << "no prefix";
    QTest::newRow("unknown algorithm") << "algorithm";
    QTest::newRow("longer than any signature") << "long";
}

void tst_MinisignVerifier::malformedSignature()
{
    QFETCH(QString, change);
    const QString file = path(QStringLiteral("malformed"));
    QVERIFY(writeFile(file, "content"));
    const QByteArray good
        = m_minisign->sign(QStringLiteral("vendor"), file, QStringLiteral("file:x"));
    // Index 1 of a .minisig text is the signature line, the line most rows below alter.
    const QByteArray signatureLine = good.split('\n').at(1);
    QByteArray text;
    // Keeps only the first three lines, so everything from the fourth line on is gone.
    if (change == "three lines")
        text = good.split('\n').mid(0, 3).join('\n');
    else if (change == "short signature")
        text = withLine(good, 1, signatureLine.left(signatureLine.size() - 8));
    else if (change == "garbled")
        text = withLine(good, 1, QByteArray(signatureLine).replace(10, 4, "@@@@"));
    else if (change == "no prefix")
        text = withLine(good, 2, "comment: file:x");
    else if (change == "algorithm")
        text = withLine(good, 1, "RX" + QByteArray::fromBase64(signatureLine).mid(2).toBase64());
    else if (change == "long")
        text = good + QByteArray(9000, ' ');
    MinisignVerifier verifier;
    const MinisignVerifier::KeyChoice choice = verifier.parseWithKeys(text, { m_key });
    // A malformed text reports its reason, selects no key and leaves keyId empty.
    QVERIFY(!choice.malformed.isEmpty());
    QVERIFY(!choice.key.isValid());
    QVERIFY(verifier.keyId().isEmpty());
}

void tst_MinisignVerifier::signatureOverFile_data()
{
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<QString>("signer");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("verified");

    // Every row runs twice. The legacy flag makes the fixture pass minisign's -l.
    for (const bool legacy : { false, true }) {
        const char *form = legacy ? "legacy Ed: " : "prehashed ED: ";
        QTest::addRow("%sgood", form) << legacy << "vendor"
                                      << "" << true;
        QTest::addRow("%sempty file", form) << legacy << "vendor"
                                            << "empty" << true;
        QTest::addRow("%spackage altered", form) << legacy << "vendor"
                                                 << "altered" << false;
        QTest::addRow("%ssigned by another key", form) << legacy << "other"
                                                       << "" << false;
        QTest::addRow("%strusted comment edited", form) << legacy << "vendor"
                                                        << "comment" << false;
        QTest::addRow("%ssignature bytes flipped", form) << legacy << "vendor"
                                                         << "flipped" << false;
    }
}

void tst_MinisignVerifier::signatureOverFile()
{
    QFETCH(bool, legacy);
    QFETCH(QString, signer);
    QFETCH(QString, change);
    QFETCH(bool, verified);
    const QString file = path(QStringLiteral("package.exe"));
    // The "empty" row signs a zero-length file.
    QVERIFY(writeFile(file, change == "empty" ? QByteArray() : m_content));
    QByteArray text
        = m_minisign->sign(signer, file, QStringLiteral("file:package.exe version:2.0.1"), legacy);
    QVERIFY(!text.isEmpty());
    if (change == "altered") {
        QByteArray altered = m_content;
        // Flips the lowest bit of the middle byte after signing, so the signature still covers the
        // original bytes.
        altered[altered.size() / 2] = altered.at(altered.size() / 2) ^ 1;
        QVERIFY(writeFile(file, altered));
    } else if (change == "comment") {
        text = withLine(text, 2, "trusted comment: file:package.exe version:9.9.9");
    } else if (change == "flipped") {
        // Flips one bit of byte 20 of the decoded signature line, then encodes it again.
        QByteArray raw = QByteArray::fromBase64(text.split('\n').at(1));
        raw[20] = raw.at(20) ^ 1;
        text = withLine(text, 1, raw.toBase64());
    }

    MinisignVerifier verifier;
    // The key is found by its id among several, whichever signed; a line that is no key is
    // passed over with its reason.
    const MinisignVerifier::KeyChoice choice
        = verifier.parseWithKeys(text, { m_otherKey, QStringLiteral("no key"), m_key });
    QVERIFY(choice.malformed.isEmpty());
    // Exactly one line is unusable: "no key".
    QCOMPARE(choice.unusable.size(), 1);
    // The key chosen is always the signer's, even when the other key signed.
    QCOMPARE(choice.key.text, signer == "vendor" ? m_key : m_otherKey);
    QCOMPARE(verifier.isPrehashed(), !legacy);
    // The check always uses the vendor key. So the "another key" rows must end as SignatureWrong
    // even though their signature is well formed.
    const MinisignVerifier::PublicKey key = MinisignVerifier::parsePublicKey(m_key);
    QString error;
    const PackageVerifier::Outcome outcome
        = PackageVerifier::check(file, md5Of(readFile(file)), &verifier, key, nullptr, &error);
    QCOMPARE(outcome, verified ? PackageVerifier::Verified : PackageVerifier::SignatureWrong);
    QCOMPARE(error.isEmpty(), verified);
    // The same over a file already open, as the launcher checks its package: read block by block
    // for the prehashed signature, mapped whole for the legacy one.
    QFile opened(file);
    QVERIFY(opened.open(QIODevice::ReadOnly));
    const PackageVerifier::Reading reading = legacy
        ? PackageVerifier::readWhole(mapped(opened), verifier, key)
        : PackageVerifier::read(
            [&opened](char *buffer, qint64 size) { return opened.read(buffer, size); }, &verifier,
            key);
    // A successful reading always carries the digest, whether or not the signature holds.
    QVERIFY(reading.complete);
    QCOMPARE(reading.md5Hex, md5Of(readFile(file)));
    QCOMPARE(reading.signatureHolds, verified);
    // The trusted comment is checked apart from the file. An altered package signed by the vendor
    // still passes here, while an edited comment or flipped signature bytes do not.
    QCOMPARE(verifier.verifyTrustedComment(key),
             signer == "vendor" && change != "comment" && change != "flipped");
}

void tst_MinisignVerifier::packageCheck_data()
{
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("outcome");

    for (const bool legacy : { false, true }) {
        const char *form = legacy ? "legacy Ed: " : "prehashed ED: ";
        QTest::addRow("%sgood", form) << legacy << true << "" << int(PackageVerifier::Verified);
        QTest::addRow("%sdigest in capitals", form)
            << legacy << true << "upper" << int(PackageVerifier::Verified);
        QTest::addRow("%swrong digest", form)
            << legacy << true << "digest" << int(PackageVerifier::DigestWrong);
        // Changing file and digest together makes the digest match. Only the signature, made over
        // the earlier bytes, can catch it.
        QTest::addRow("%spackage and digest replaced together", form)
            << legacy << true << "replaced" << int(PackageVerifier::SignatureWrong);
        // A missing file is expected to count as a wrong digest, not as a signature failure.
        QTest::addRow("%sno such file", form)
            << legacy << true << "missing" << int(PackageVerifier::DigestWrong);
    }
    // Unsigned rows pass no verifier, so only the digest decides.
    QTest::newRow("unsigned, digest only")
        << false << false << "" << int(PackageVerifier::Verified);
    QTest::newRow("unsigned, wrong digest")
        << false << false << "digest" << int(PackageVerifier::DigestWrong);
}

void tst_MinisignVerifier::packageCheck()
{
    QFETCH(bool, legacy);
    QFETCH(bool, isSigned);
    QFETCH(QString, change);
    QFETCH(int, outcome);
    const QString file = path(QStringLiteral("checked.exe"));
    QVERIFY(writeFile(file, m_content));
    // The signature is made before any row's change, so it always covers m_content.
    const QByteArray text = m_minisign->sign(QStringLiteral("vendor"), file,
                                             QStringLiteral("file:checked.exe"), legacy);
    QString md5 = md5Of(m_content);
    if (change == "upper") {
        md5 = md5.toUpper();
    } else if (change == "digest") {
        md5 = md5Of("something else");
    } else if (change == "replaced") {
        const QByteArray replaced = m_content + "tail";
        QVERIFY(writeFile(file, replaced));
        md5 = md5Of(replaced);
    } else if (change == "missing") {
        QVERIFY(QFile::remove(file));
    }
    MinisignVerifier verifier;
    QVERIFY(verifier.parse(text));
    const MinisignVerifier::PublicKey key = MinisignVerifier::parsePublicKey(m_key);
    QString computed;
    QString detail;
    const PackageVerifier::Outcome result = PackageVerifier::check(
        file, md5, isSigned ? &verifier : nullptr, key, &computed, &detail);
    QCOMPARE(int(result), outcome);
    QCOMPARE(detail.isEmpty(), result == PackageVerifier::Verified);
    // The computed digest is filled whenever the file exists, even when it differs from md5.
    if (change != "missing")
        QCOMPARE(computed.isEmpty(), false);
}

void tst_MinisignVerifier::readError_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("unsigned") << "";
    QTest::newRow("prehashed ED") << "prehashed";
    QTest::newRow("legacy Ed") << "legacy";
}

// A read that fails part-way is no reading of the package, whatever the bytes before it. Nor is
// a block-by-block reading for the legacy signature, which is checked over the bytes whole.
void tst_MinisignVerifier::readError()
{
    QFETCH(QString, form);
    const QString file = path(QStringLiteral("read-error.exe"));
    QVERIFY(writeFile(file, m_content));
    MinisignVerifier verifier;
    QVERIFY(verifier.parse(m_minisign->sign(
        QStringLiteral("vendor"), file, QStringLiteral("file:read-error.exe"), form == "legacy")));
    int calls = 0;
    const PackageVerifier::Reading reading = PackageVerifier::read(
        [&calls](char *buffer, qint64 size) -> qint64 {
            if (calls++ > 0)
                return -1;
            std::fill(buffer, buffer + size, 'x');
            return size;
        },
        form.isEmpty() ? nullptr : &verifier, MinisignVerifier::parsePublicKey(m_key));
    QVERIFY(!reading.complete);
    // A failed read also leaves no digest, so a partial digest can never reach a caller.
    QVERIFY(reading.md5Hex.isEmpty());
    QVERIFY(!reading.signatureHolds);
}

QTEST_GUILESS_MAIN(tst_MinisignVerifier)
#include "tst_minisignverifier.moc"
