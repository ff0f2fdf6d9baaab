/*
 * Keeps the current tab within the tab count and signals only real changes.
 */
#include "screens/shared/shell_state.h"

#include <algorithm>

namespace tavrin {

void ShellState::setCount(int count) {
    count = std::max(0, count);
    if (count == m_count) return;
    m_count = count;
    Q_EMIT countChanged();
    // With index 3, going from 4 tabs to 2 selects tab 0, not the last one.
    if (m_currentIndex >= m_count && m_currentIndex != 0) {
        m_currentIndex = 0;
        Q_EMIT currentIndexChanged();
    }
}

void ShellState::onTap(int index) {
    if (index < 0 || index >= m_count || index == m_currentIndex) return;
    m_currentIndex = index;
    Q_EMIT currentIndexChanged();
}

}  // namespace tavrin
