// The check for a held Esc runs a pass of the event loop inside a long loop: what the operator
// does meanwhile must not act in the middle of the loop, nor be lost after it.
#include "kalvero/alarms/EscKeyState.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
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

} // namespace
} // namespace kalvero
