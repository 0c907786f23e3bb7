#pragma once
// The report program's windows and widgets as the tests reach them: by object name, since the
// program keeps them to the windows and parts that own them.
#include <QApplication>
#include <QLatin1String>
#include <QWidget>

namespace uitest {

// The window of that type and object name that exists now, or null.
template <class T>
T* liveWindow(const char* name)
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* t = dynamic_cast<T*>(w); t && w->objectName() == QLatin1String(name))
            return t;
    return nullptr;
}

} // namespace uitest
