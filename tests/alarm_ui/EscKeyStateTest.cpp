// The check for a held Esc runs a pass of the event loop inside a long loop: what the operator
// does meanwhile must not act in the middle of the loop, nor be lost after it.
#include "kalvero/alarms/EscKeyState.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

namespace kalvero {
namespace {

// A window with a button, a line and an action on F5, shown and active so its shortcut counts.
struct Window {
    Window()
    {
        auto* layout = new QVBoxLayout(&top);
        button = new QPushButton(QStringLiteral("OK"), &top);
        line = new QLineEdit(&top);
        layout->addWidget(button);
        layout->addWidget(line);
        action = new QAction(&top);
        action->setShortcut(Qt::Key_F5);
        top.addAction(action);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        QObject::connect(action, &QAction::triggered, [this] { ++triggers; });
        top.show();
        top.activateWindow();
        line->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&top));
    }

    QWidget top;
    QPushButton* button = nullptr;
    QLineEdit* line = nullptr;
    QAction* action = nullptr;
    int clicks = 0;
    int triggers = 0;
};

// Input that arrives while the loop checks for Esc, over several checks as in a long loop: held
// until the loop is over, then each delivered once.
TEST(EscKeyStateTest, InputDuringTheCheckActsOnceAfterIt)
{
    const struct {
        const char* name;
        std::function<void(Window&)> input;
        std::function<int(const Window&)> acted;
    } cases[] = {
        {"a click on a button", [](Window& w) { QTest::mouseClick(w.button, Qt::LeftButton); },
         [](const Window& w) { return w.clicks; }},
        {"a key typed into a line", [](Window& w) { QTest::keyClick(w.line, Qt::Key_X); },
         [](const Window& w) { return int(w.line->text().size()); }},
        {"a shortcut", [](Window& w) { QTest::keyClick(w.line, Qt::Key_F5); },
         [](const Window& w) { return w.triggers; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        TEscKeyState esc;
        // The operator's input comes in while the first check delivers what is pending.
        QMetaObject::invokeMethod(qApp, [&] { c.input(w); }, Qt::QueuedConnection);
        for (int row = 0; row < 3; ++row)
            EXPECT_FALSE(esc.Held());
        EXPECT_EQ(c.acted(w), 0) << "not in the middle of the loop";
        QCoreApplication::processEvents();
        EXPECT_EQ(c.acted(w), 1) << "after the loop, once";
    }
}

// Where the platform tells no key state (here: offscreen), a press the program saw counts until
// its release, or until the release can no longer reach the program: the window that took the
// press is gone or has lost the keyboard, or the program has. A press repeated while the key is
// still down counts again at once.
TEST(EscKeyStateTest, WithoutTheKeyboardsStateAPressCountsWhileItsReleaseCanReachTheProgram)
{
    // To the widget with the keyboard in the active window, as a key comes.
    auto press = [](bool repeat = false) {
        QWidget* active = QApplication::activeWindow();
        ASSERT_NE(active, nullptr);
        QWidget* focus = active->focusWidget() ? active->focusWidget() : active;
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(focus, &e);
    };
    QWidget other;
    const struct {
        const char* name;
        bool inDialog; // pressed in a dialog, which Esc closes
        std::function<void(Window&)> after;
        bool held;
    } cases[] = {
        {"still down", false, [](Window&) {}, true},
        {"released", false, [](Window&) { QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Escape); }, false},
        {"the dialog it closed", true, [](Window&) {}, false},
        {"another window of the program took the keyboard", false,
         [&](Window&) {
             other.show();
             other.activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
         },
         false},
        {"the program lost the keyboard", false,
         [](Window&) {
             QApplicationStateChangeEvent e(Qt::ApplicationInactive);
             QCoreApplication::sendEvent(qApp, &e);
         },
         false},
        {"lost, then repeated while still down", false,
         [&](Window&) {
             QApplicationStateChangeEvent e(Qt::ApplicationInactive);
             QCoreApplication::sendEvent(qApp, &e);
             press(true);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        TEscKeyState esc;
        QDialog dialog(&w.top);
        if (c.inDialog) {
            (new QVBoxLayout(&dialog))->addWidget(new QLineEdit(&dialog));
            dialog.show();
            dialog.activateWindow();
            // Qt counts a dialog active while its parent is: the application is asked.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));
        }
        press();
        if (c.inDialog) {
            EXPECT_FALSE(dialog.isVisible()) << "Esc closes the dialog";
        } else {
            EXPECT_TRUE(esc.Held()) << "pressed";
        }
        c.after(w);
        EXPECT_EQ(esc.Held(), c.held);
        QTest::keyRelease(&w.top, Qt::Key_Escape);
        other.hide();
    }
}

} // namespace
} // namespace kalvero
