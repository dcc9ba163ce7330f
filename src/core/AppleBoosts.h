#pragma once

#include <QList>
#include <QString>

// A golden-apple pack of the store. Its name is the text "store_boost_" + id; what it does is
// GameState::buy_apple_boost.
struct AppleBoost {
    QString id;
    int price_apples = 0;

    static const QList<AppleBoost>& table()
    {
        static const QList<AppleBoost> rows{
            // id       price_apples
            {"rush",   10}, // ten minutes of income, at least 500 lira
            {"morale", 5},  // +40 morale for the current branch
            {"tea",    4},  // +5 free teas
        };
        return rows;
    }

    static const AppleBoost* find(const QString& id)
    {
        for (const AppleBoost& row : table())
            if (row.id == id)
                return &row;
        return nullptr;
    }
};
