/*
 * Checks the pure functions that validate a mobile number and turn the database's HTTP answers
 * into values. A body is first decoded by its content type, then parsed either as a status record
 * or as a single text value. A well-formed answer with keys missing is accepted, while JSON of the
 * wrong shape raises SessionError.
 */
#include "session_record.h"

#include <gtest/gtest.h>

#include <optional>

using namespace scriva;

// The number must be ten characters from 0 to 9. "12345/../x" has the right length but other
// characters, and the Devanagari number has ten digits that Unicode also classes as digits, so a
// test such as QChar::isDigit() would wrongly accept it.
TEST(MobileNumber, OnlyTenAsciiDigitsAreAccepted) {
    const struct {
        QString number;
        bool valid;
    } cases[] = {
        {"9876543210", true},   {"0000000000", true},     {"987654321", false},
        {"98765432100", false}, {"", false},              {"12345/../x", false},
        {"98765 43210", false}, {"+919876543210", false}, {QString::fromUtf8("९८७६५४३२१०"), false},
        {"987654321a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidMobileNumber(c.number), c.valid) << c.number.toStdString();
}

TEST(AnswerCharset, FollowsTheContentType) {
    const QByteArray devanagariUtf8 = QString::fromUtf8("\"नमस्ते\"").toUtf8();
    // The single byte E9 is "é" in Latin-1 but is not valid UTF-8 before a quote, so decoding with
    // the wrong charset shows up in the result.
    const QByteArray latin1 = QByteArray("\"caf\xe9\"");
    const struct {
        QByteArray contentType;
        QByteArray body;
        QString expected;
    } cases[] = {
        {"application/json", devanagariUtf8, QString::fromUtf8("\"नमस्ते\"")},
        {"application/json; charset=utf-8", devanagariUtf8, QString::fromUtf8("\"नमस्ते\"")},
        {"Application/JSON;Charset=\"UTF-8\"", devanagariUtf8, QString::fromUtf8("\"नमस्ते\"")},
        {"application/json; charset=ISO-8859-1", latin1, QString::fromUtf8("\"café\"")},
        {"text/plain; charset=utf-8", devanagariUtf8, QString::fromUtf8("\"नमस्ते\"")},
        // No charset on another type, and a charset nobody knows: Latin-1.
        {"text/plain", latin1, QString::fromUtf8("\"café\"")},
        {"", latin1, QString::fromUtf8("\"café\"")},
        {"application/json; charset=x-no-such-charset", latin1, QString::fromUtf8("\"café\"")},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeBody(c.contentType, c.body), c.expected) << c.contentType.constData();
}

TEST(StatusAnswer, ReadsStateKeysAndRejectsWrongShapes) {
    const auto status = parseSessionStatus(
        R"({"dicto_status":"connectCom","scriva_status":"Homepage","text":"x","extra":{"a":1}})");
    EXPECT_EQ(status.dictoStatus, QString("connectCom"));
    EXPECT_EQ(status.scrivaStatus, QString("Homepage"));
    EXPECT_EQ(status.connectionStatus, std::nullopt);
    EXPECT_TRUE(status.holdsText);
    // holdsText means a string with something in it; an empty, null or numeric text counts as none
    // and raises no error, unlike a state key of the wrong type.
    for (const char* without : {R"({"text":""})", R"({"text":null})", R"({"text":7})", "{}"}) {
        EXPECT_FALSE(parseSessionStatus(without).holdsText) << without;
    }

    for (const char* bad : {R"({"dicto_status":5})", R"({"scriva_status":true})",
                            R"({"connectionStatus":["Online"]})", R"("connectCom")", "[]", "3",
                            "{not json", ""}) {
        EXPECT_THROW(parseSessionStatus(bad), SessionError) << bad;
    }
}

TEST(TextAnswer, MustBeAJsonString) {
    EXPECT_EQ(parseTextValue(QString::fromUtf8(R"("नमस्ते 😀")")), QString::fromUtf8("नमस्ते 😀"));
    EXPECT_EQ(parseTextValue(R"("")"), QString());
    // The length is given because the text contains a NUL, where a plain C string would end: a,
    // NUL, b, newline and c make 5.
    EXPECT_EQ(parseTextValue(R"("a\u0000b\nc")"), QString::fromUtf8("a\0b\nc", 5));
    for (const char* bad : {"42", R"({"a":"b"})", "[\"x\"]", "true", "not json"}) {
        EXPECT_THROW(parseTextValue(bad), SessionError) << bad;
    }
}
