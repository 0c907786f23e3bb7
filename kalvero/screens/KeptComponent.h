#pragma once
// The stand-in that keeps a stored component of a class this program does not show.
#include <QWidget>

#include "kalvero/screens/ScreenStream.h"

namespace kalvero {

// A stored component of a class that the file format knows and this program does not show
// (yet): kept hidden in its place and written back as it was read.
class TKeptComponent : public QWidget {
    Q_OBJECT
public:
    TKeptComponent(screens::StreamComponent stored, QWidget* parent);
    const screens::StreamComponent& Stored() const { return stored_; }
    screens::StreamComponent& Stored() { return stored_; }

private:
    screens::StreamComponent stored_;
};

} // namespace kalvero
