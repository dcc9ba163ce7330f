#pragma once

#include "ui/kit/UiServices.h"

#include <QObject>

class QVBoxLayout;

// One sub-view of the online hall. It builds its cards from the online client's cache of the moment into the body the
// hall hands it, and never waits on the network. The hall keeps its views as long as it lives, so what a view remembers
// (the listing form's commodity, a chat draft) outlives the bodies it builds; a card remembers no more than the id of
// what it shows.
class HallView : public QObject {
    Q_OBJECT

public:
    explicit HallView(const UiServices& ui, QObject* parent = nullptr) : QObject(parent), ui_(ui) {}

    // Adds the view's cards to the end of `body`. A view whose body the hall keeps across fresh caches is handed the
    // body it built before, and brings its cards up to date instead.
    virtual void render(QVBoxLayout* body) = 0;
    // The body is about to be built anew: the view lets go of the cards it made.
    virtual void forget() {}
    // The body render() built has joined the hall and shows with it.
    virtual void joined() {}

protected:
    const UiServices ui_;
};
