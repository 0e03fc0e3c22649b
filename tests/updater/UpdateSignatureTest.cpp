#include "TestKeys.h"
#include "TestSupport.h"
#include "updater/UpdateSignature.h"

TEST(UpdateSignature, OnlyTheKeysOwnSignatureOfTheSameBytesPasses)
{
    const QByteArray program = QByteArray("\x7F" "ELF program bytes ") + QByteArray(5000, '\x01');
    QByteArray changed = program;
    changed[2500] = '\x02';

    for (const char *type : {"ED25519", "RSA", "EC"}) {
        SCOPED_TRACE(type);
        const TestKey key(type);
        const TestKey other(type);
        const QByteArray signature = key.sign(program);
        EXPECT_TRUE(UpdateSignature::verify(key.publicPem(), program, signature));

        EXPECT_FALSE(UpdateSignature::verify(key.publicPem(), changed, signature));
        EXPECT_FALSE(UpdateSignature::verify(other.publicPem(), program, signature));
        EXPECT_FALSE(UpdateSignature::verify(key.publicPem(), program, signature.left(signature.size() - 1)));
        QByteArray flipped = signature;
        flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x10);
        EXPECT_FALSE(UpdateSignature::verify(key.publicPem(), program, flipped));
        EXPECT_FALSE(UpdateSignature::verify(key.publicPem(), program, QByteArray()));
        // A signature file that is an error page.
        EXPECT_FALSE(UpdateSignature::verify(key.publicPem(), program, QByteArray("<html>404</html>")));
    }
}

TEST(UpdateSignature, AKeyThatCannotBeReadPassesNothing)
{
    const TestKey key("ED25519");
    const QByteArray program("program");
    const QByteArray signature = key.sign(program);
    const QByteArray pem = key.publicPem();
    for (const QByteArray &badKey : {QByteArray(), QByteArray("not a key"), pem.left(pem.size() / 2),
                                     QByteArray(pem).replace("PUBLIC KEY", "PRIVATE KEY")})
        EXPECT_FALSE(UpdateSignature::verify(badKey, program, signature)) << badKey.toStdString();
}
