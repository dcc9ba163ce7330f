#pragma once

#include <QList>
#include <QString>

// One slice of the lucky wheel. The wheel dialog turns the wheel so that the slice with the won
// index stops at the pointer; every slice is drawn with the same chance.
struct WheelPrize {
    enum class Kind { Cash, Apples, Morale, Tea };

    int index = 0;
    Kind kind = Kind::Cash;
    double size = 0; // seconds of income for cash, else apples, morale points or free teas
    QString label_tr;
    QString label_en;

    static const QList<WheelPrize>& table()
    {
        static const QList<WheelPrize> rows{
            // index kind          size  label_tr           label_en
            {0, Kind::Cash,   45,  "Küçük Kasa",     "Cash Pouch"},
            {1, Kind::Apples, 5,   "5 Altın Elma",   "5 Golden Apples"},
            {2, Kind::Morale, 35,  "+35 Moral",      "+35 Morale"},
            {3, Kind::Cash,   120, "Büyük Kasa!",    "Big Cash!"},
            {4, Kind::Apples, 10,  "10 Altın Elma!", "10 Golden Apples!"},
            {5, Kind::Tea,    3,   "3 Ücretsiz Çay", "3 Free Teas"},
        };
        return rows;
    }
};
