/*
 * Keeps a short in-memory history: add puts the newest text in front and drops the oldest, so at
 * and labels share one index order.
 */
#include "recent_texts.h"

namespace scriva {

void RecentTexts::add(const QString& text) {
    m_texts.push_front(text);
    if (m_texts.size() > kKept) m_texts.pop_back();
}

std::optional<QString> RecentTexts::at(int index) const {
    if (index < 0 || index >= size()) return std::nullopt;
    return m_texts[static_cast<std::size_t>(index)];
}

QStringList RecentTexts::labels() const {
    QStringList labels;
    for (const QString& text : m_texts) {
        const QString trimmed = text.trimmed();
        // Counted in characters, so that no surrogate pair is cut in two.
        qsizetype end = 0;
        int characters = 0;
        while (end < trimmed.size() && characters < kLabelLength) {
            // A valid pair advances two units, a lone surrogate one: for 41 emoji, end stops at 80
            // of 82 units and the label is cut.
            end += trimmed[end].isHighSurrogate() && end + 1 < trimmed.size() && trimmed[end + 1].isLowSurrogate() ? 2 : 1;
            ++characters;
        }
        labels.append(end < trimmed.size() ? trimmed.left(end) + QChar(0x2026) : trimmed);
    }
    return labels;
}

}  // namespace scriva
