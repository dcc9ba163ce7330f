#pragma once

#include "TestHttpServer.h"
#include "TestSupport.h"
#include "core/I18n.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiServices.h"
#include "ui/screens/Modals.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QTest>
#include <QWidget>

// The game's services with the online client pointed at a scripted server on 127.0.0.1, and the
// modal host over a 540 × 960 screen.
struct ModalHostFixture : ServicesFixture {
    // Starts the services against the scripted server, then puts the host over the shown screen.
    void start_host(ServicesSetup setup)
    {
        setup.server_url = server.base_url();
        start(setup);
        screen.resize(540, 960);
        host = new Modals(UiServices::of(services.get()), &screen);
        screen.show();
    }

    QString text(const char* key, const QVariantMap& args = {}) const
    {
        return services->i18n()->t(QString::fromLatin1(key), args);
    }

    template <typename T = UiButton> T* named(const char* name) const
    {
        return host->findChild<T*>(QString::fromLatin1(name));
    }
    UiButton* button(const QString& text) const { return with_text<UiButton>(text); }
    UiLabel* label(const QString& text) const { return with_text<UiLabel>(text); }
    QScrollArea* scroll() const { return host->findChild<QScrollArea*>(); }

    // A press where the finger lands, once the element is on screen; an element further down a
    // scrolling card is brought into view first, as the player would scroll to it.
    void press(QWidget* widget)
    {
        QVERIFY(widget);
        QVERIFY(QTest::qWaitFor([widget] { return widget->isVisible(); }));
        // An element that has just appeared has its place once the pending layout has run.
        QCoreApplication::processEvents();
        if (QScrollArea* area = scroll())
            area->ensureWidgetVisible(widget);
        QCoreApplication::processEvents();
        const QPoint at = widget->mapTo(&screen, widget->rect().center());
        QWidget* target = screen.childAt(at);
        QVERIFY2(target == widget || widget->isAncestorOf(target), "covered by another element");
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&screen, at));
    }

    TestHttpServer server;
    QWidget screen;
    Modals* host = nullptr;

private:
    template <typename T> T* with_text(const QString& text) const
    {
        for (T* element : host->findChildren<T*>())
            if (element->text() == text)
                return element;
        return nullptr;
    }
};
