#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace scriva::test {

// The session database server that the CTest fixture started, driven the way
// the phone app drives it: raw REST requests, blocking, for test set-up and checks.
class SessionDatabase {
public:
    // Reads the server's address from $SCRIVA_TEST_RTDB_STATE/url; empty when absent.
    static QString url();

    explicit SessionDatabase(QString baseUrl = url());

    const QString& baseUrl() const { return m_baseUrl; }
    // The record of mobile, or null when it does not exist.
    nlohmann::ordered_json record(const QString& mobile) const;
    // Sets each key of fields in the record (null deletes), as a PATCH does.
    void patch(const QString& mobile, const nlohmann::ordered_json& fields) const;
    // Replaces the whole record (null deletes it).
    void put(const QString& mobile, const nlohmann::ordered_json& record) const;

private:
    QString m_baseUrl;
};

}  // namespace scriva::test
