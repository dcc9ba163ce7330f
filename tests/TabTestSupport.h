#pragma once

#include "TestSupport.h"
#include "core/GameState.h"
#include "core/I18n.h"
#include "core/Services.h"
#include "ui/kit/UiServices.h"
#include "core/ThemeManager.h"
#include "ui/kit/UiButton.h"
#include "ui/kit/UiLabel.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The game's services in their own data directory (no online client, no updater, silent sound)
// and one tab screen shown at the width it has in the main screen, in a window tall enough for
// the whole tab, so every button can be pressed where a finger would land.
template <typename Tab> struct TabFixture : ServicesFixture {
    static constexpr int TAB_WIDTH = 516; // 540 minus the main screen's side margins
    static constexpr int SCREEN_HEIGHT = 2600;

    explicit TabFixture(const QString& lang = QStringLiteral("tr"), bool dark = false)
        : ServicesFixture({.lang = lang, .dark = dark, .seed = 5})
    {
        game().has_completed_welcome = true;

        screen.resize(TAB_WIDTH, SCREEN_HEIGHT);
        auto* column = new QVBoxLayout(&screen);
        column->setContentsMargins(0, 0, 0, 0);
        // The window keeps its size: a minimum pushed to the offscreen platform only warns.
        column->setSizeConstraint(QLayout::SetNoConstraint);
        tab = new Tab(UiServices::of(services.get()));
        column->addWidget(tab);
        column->addStretch(1);
        screen.show();
        settle();
    }

    QString text(const char* key, const QVariantMap& args = {}) const
    {
        return services->i18n()->t(QString::fromLatin1(key), args);
    }
    QString money(double amount) const { return services->i18n()->format_money(amount); }
    QString rate(double amount) const { return services->i18n()->format_rate(amount); }

    // The tab's values after a change of the state, as the main screen delivers them.
    void refresh()
    {
        tab->refresh_dynamic();
        settle();
    }
    // Lays out what a refresh or a rebuild changed and deletes what it removed.
    void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // A press where a finger would land: on the deepest widget that takes input under the centre
    // of `widget`, so a label laid over a button must let the press through.
    void tap(QWidget* widget)
    {
        const QPoint at = widget->mapTo(&screen, widget->rect().center());
        QWidget* target = screen.childAt(at);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&screen, at));
        settle();
    }

    UiButton* button(const QString& label) const
    {
        for (UiButton* b : tab->template findChildren<UiButton*>())
            if (b->text() == label)
                return b;
        return nullptr;
    }
    UiLabel* label(const QString& label) const
    {
        for (UiLabel* l : tab->template findChildren<UiLabel*>())
            if (l->text() == label)
                return l;
        return nullptr;
    }

    QWidget screen;
    Tab* tab = nullptr;
};
