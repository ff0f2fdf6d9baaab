#pragma once
// The tab model of every role's home: the current tab of the shared frame (AdaptiveShell). The frame never
// changes the index itself; each choice (rail, bottom bar, swipe) comes here through onTap, and the shell
// binds the frame's index to currentIndex. Every shell starts on its first tab.
//     ShellState { id: shellState; count: 4 }
//     AdaptiveShell { currentIndex: shellState.currentIndex; onTap: index => shellState.onTap(index) }
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class ShellState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    // The number of tabs; a tap outside 0..count-1 is ignored.
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)

public:
    using QObject::QObject;

    int currentIndex() const { return m_currentIndex; }
    int count() const { return m_count; }
    void setCount(int count);

    // The tab handler of every role shell: shows the tab it is given.
    Q_INVOKABLE void onTap(int index);

Q_SIGNALS:
    void currentIndexChanged();
    void countChanged();

private:
    int m_currentIndex = 0;
    int m_count = 0;
};

}  // namespace tavrin
