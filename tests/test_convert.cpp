// Text to integer: what the options dialog and the wheel interval accept, and the error text.
#include "platform/Convert.h"
#include "platform/Error.h"

#include <QtTest>

using namespace tockel;

class TestConvert : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void strToInt_data();
    void strToInt();
};

void TestConvert::strToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::addRow("digits") << "60" << true << 60;
    // Leading blanks and one sign are accepted, but trailing blanks are not. The range is exactly
    // that of int, so 2147483648 and longer digit runs fail instead of wrapping.
    QTest::addRow("leading blanks") << "   7" << true << 7;
    QTest::addRow("plus") << "+5" << true << 5;
    QTest::addRow("minus") << "-5" << true << -5;
    QTest::addRow("largest") << "2147483647" << true << 2147483647;
    // The 64-bit literal and the cast are needed because 2147483648 does not fit in int before it
    // is negated.
    QTest::addRow("smallest") << "-2147483648" << true << int(-2147483648LL);
    QTest::addRow("one past largest") << "2147483648" << false << 0;
    QTest::addRow("very long") << "99999999999999999999999" << false << 0;
    QTest::addRow("empty") << "" << false << 0;
    QTest::addRow("sign alone") << "-" << false << 0;
    QTest::addRow("trailing blank") << "7 " << false << 0;
    QTest::addRow("letters") << "abc" << false << 0;
    QTest::addRow("decimal point") << "1.5" << false << 0;
    // Only ASCII digits are accepted, so a non-ASCII Unicode digit is refused.
    QTest::addRow("arabic-indic digit") << QString(QChar(0x0663)) << false << 0;
}

void TestConvert::strToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    // 12345 is a sentinel: on failure TryStrToInt must leave the target unchanged, and StrToInt
    // must throw Error with the text quoted in its message.
    int parsed = 12345;
    QCOMPARE(TryStrToInt(text, parsed), valid);
    if (valid) {
        QCOMPARE(parsed, value);
        QCOMPARE(StrToInt(text), value);
        return;
    }
    QCOMPARE(parsed, 12345);
    try {
        StrToInt(text);
        QFAIL("no error");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

QTEST_GUILESS_MAIN(TestConvert)
#include "test_convert.moc"
