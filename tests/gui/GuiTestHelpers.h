#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace tallyfox::test {

// The visible top-level window of that object name, or none.
inline QWidget* visibleWindow(const QString& objectName)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == objectName)
            return widget;
    }
    return nullptr;
}

// Acts on the window of that object name as soon as it shows: modal windows are driven this way
// while their exec() runs. A window that does not show within five seconds fails the test (and a
// modal window shown in its place is closed).
inline void whenShown(const QString& objectName, std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer(qApp);
    const QDeadlineTimer deadline(5000);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, objectName, act = std::move(act), deadline] {
        QWidget* window = visibleWindow(objectName);
        if (!window && !deadline.hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        if (!window) {
            ADD_FAILURE() << "no window " << objectName.toStdString() << " showed";
            // A modal window that showed instead would wait for ever: it is closed.
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        act(window);
    });
    timer->start(10);
}

// Clicks a check box near its left edge, where its box is even when the layout stretches it.
template <typename Box> QPoint boxPoint(const Box* box)
{
    return QPoint(6, box->height() / 2);
}

} // namespace tallyfox::test
