#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

// Catalogue rows. Screens take the Turkish field when the language is "tr", else the English one.

struct TitleDef {
    QString id;
    QString name_tr;
    QString name_en;
    double req_earnings = 0; // lifetime earnings at which the title is reached
    double bonus_pct = 0;    // income bonus while the title is held
};

struct BranchDef {
    QString id;
    QString name_tr;
    QString name_en;
    double unlock_cost = 0;
    double req_popularity = 0;
    double profit_mult = 1.0;
    QString desc_tr;
    QString desc_en;
    QString deal_tr;
    QString deal_en;
    double deal_price = 0;
};

struct UpgradeDef {
    QString id;
    QString name_tr;
    QString name_en;
    QString kind; // "register", "produce" or "facility"
    double base_cost = 0;
    double cost_growth = 1;
    double base_income = 0;
    int max_level = 0;
    QString color_hex;
};

struct StaffDef {
    QString id;
    QString name;
    QString role_tr;
    QString role_en;
    QString portrait_path;
    double base_cost = 0;
    double base_salary = 0;
    QString bonus_type;
    double bonus_per_level = 0;
    QString trait_tr;
    QString trait_en;
    QString trait_key;
};

struct RegularDef {
    QString id;
    QString name;
    double trust = 0;
    QString desc_tr;
    QString desc_en;
};

struct CosmeticDef {
    QString id;
    QString slot;      // "mascot", "awning", "sign" or "outfit"
    QString mascot_id; // mascot rows only
    QString name_tr;
    QString name_en;
    int cost_apples = 0;
    double cost_cash = 0;
    QString bonus_tr;
    QString bonus_en;
    QString color_hex;
};

struct AlbumItemDef {
    int day = 0;
    QString name_tr;
    QString name_en;
    QString color;
    int apples = 0;
};

struct CommodityDef {
    QString id;
    QString name_tr;
    QString name_en;
    double base_price = 0;
    QString color_hex;
};

// Positions of the rows that the economy reads by id, found once (rows never move).
struct KnownRows {
    int kasa1 = -1, kasa2 = -1, kasa3 = -1, meyve = -1, tabela = -1, aydinlatma = -1, cicek = -1;
    int hasan = -1, ayse = -1, emre = -1, zeynep = -1, kemal = -1, fatma = -1;
};

// The game's static data. Lookups hand out the rows themselves, so a configuration override is
// seen by every holder of a row. Rows are never added or removed, so row addresses and indices stay
// valid for the whole process.
Q_DECLARE_METATYPE(TitleDef)

class GameConfig : public QObject {
    Q_OBJECT

public:
    explicit GameConfig(QObject* parent = nullptr);

    const QList<TitleDef>& TITLES() const { return titles_; }
    const QList<BranchDef>& BRANCHES() const { return branches_; }
    const QList<UpgradeDef>& UPGRADES() const { return upgrades_; }
    const QList<StaffDef>& STAFF_ROSTER() const { return staff_; }
    const QList<RegularDef>& REGULARS() const { return regulars_; }
    const QList<CosmeticDef>& COSMETICS() const { return cosmetics_; }
    const QList<AlbumItemDef>& ALBUM_ITEMS() const { return album_; }
    const QList<CommodityDef>& COMMODITIES() const { return commodities_; }
    const QJsonObject& FESTIVAL_CONFIG() const { return festival_; }
    const QJsonObject& ANNOUNCEMENT() const { return announcement_; }

    // The row with that id; an unknown id gives the first branch ("mahalle"), never nothing.
    const BranchDef& get_branch_def(const QString& id) const;
    // The row with that id, or nullptr.
    const UpgradeDef* get_upgrade_def(const QString& id) const;
    const StaffDef* get_staff_def(const QString& id) const;
    const CosmeticDef* get_cosmetic_def(const QString& id) const;
    const CommodityDef* get_commodity_def(const QString& id) const;

    // Row positions, or -1 for an unknown id.
    int branch_index(const QString& id) const;
    int upgrade_index(const QString& id) const;
    int staff_index(const QString& id) const;

    const KnownRows& known_rows() const { return known_; }
    QStringList upgrade_ids() const;
    QStringList staff_ids() const;

    // Festival values with their defaults when the key is missing or not a number.
    double festival_base_tap() const;
    double festival_target_sales() const;

    // Applies a configuration override fetched by the updater. Memory only; never stored.
    void apply_ota_override(const QJsonObject& data);

signals:
    void config_updated();

private:
    QList<TitleDef> titles_;
    QList<BranchDef> branches_;
    QList<UpgradeDef> upgrades_;
    QList<StaffDef> staff_;
    QList<RegularDef> regulars_;
    QList<CosmeticDef> cosmetics_;
    QList<AlbumItemDef> album_;
    QList<CommodityDef> commodities_;
    QJsonObject festival_;
    QJsonObject announcement_;
    KnownRows known_;
};
