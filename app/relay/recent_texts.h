#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

namespace scriva {

// The last texts taken in this run, newest first, so that a text typed into
// the wrong place can be copied again. Memory only: never stored or logged.
class RecentTexts {
public:
    static constexpr int kKept = 5;
    static constexpr int kLabelLength = 40;  // characters shown of each

    void add(const QString& text);
    int size() const { return static_cast<int>(m_texts.size()); }
    // The text at index (0 is the newest); nothing when there is none there.
    std::optional<QString> at(int index) const;
    // Each text's first kLabelLength characters, with "…" where it was cut.
    QStringList labels() const;

private:
    std::deque<QString> m_texts;
};

}  // namespace scriva
