#pragma once

#include <QString>

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace scriva {

// Raised by getTranslatedValue for a key the English table does not hold:
// that is a programming error, never a text to show.
class UnknownCatalogueKey : public std::out_of_range {
public:
    explicit UnknownCatalogueKey(const QString& key);
};

// The catalogue of user-visible texts. One immutable instance per process,
// built on first access; lookups always answer from the English table.
class LocalizationService {
public:
    using Table = std::vector<std::pair<QString, QString>>;  // key -> text, in catalogue order

    static LocalizationService& instance();

    // Nothing to do: the tables are complete once the instance exists.
    void initialize();

    QString getTranslatedValue(const QString& key) const;

    // Language name -> table, as held ("English" is the one every lookup uses).
    const std::map<QString, Table>& languages() const { return m_languages; }

    LocalizationService(const LocalizationService&) = delete;
    LocalizationService& operator=(const LocalizationService&) = delete;

private:
    LocalizationService();

    std::map<QString, Table> m_languages;
    const Table* m_english = nullptr;
};

}  // namespace scriva
