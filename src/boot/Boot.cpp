#include "boot/Boot.h"

#include "boot/BootAwning.h"
#include "core/FrameDriver.h"
#include "core/GameState.h"
#include "core/OnlineManager.h"
#include "core/OtaManager.h"
#include "ui/kit/AssetImages.h"
#include "ui/kit/ColorMath.h"
#include "ui/kit/DesignColors.h"
#include "ui/kit/UIHelpers.h"
#include "ui/kit/UiLabel.h"
#include "ui/kit/UiProgressBar.h"

#include <QBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {

struct BootStyle {
    QColor background{0x1C, 0x57, 0x3A};
    QColor gold = DesignColors::GOLD;
    QColor subtitle{0xE8, 0xEF, 0xE2};
    QColor status{0xCF, 0xE0, 0xD5};
    QColor track = with_alpha(Qt::black, 0.25);
    QColor version = with_alpha(Qt::white, 0.45);
    int column_gap = 18;
    int column_side_margin = 24;
    int icon_box = 132;
    int title_px = 30;
    int subtitle_px = 14;
    int spacer = 20;
    int bar_width = 300;
    int bar_height = 14;
    int status_px = 13;
    int version_px = 12;
    int version_bottom = 12; // the version line lies 12 to 36 px above the lower edge
    int version_top = 36;
};
const BootStyle STYLE;

// The app icon fitted into its box, sharp on high-density screens; null when the image is missing.
QPixmap icon_pixmap(const QImage& image, double device_pixel_ratio)
{
    if (image.isNull())
        return {};
    const int side = qRound(STYLE.icon_box * device_pixel_ratio);
    QPixmap pixmap =
        QPixmap::fromImage(image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(device_pixel_ratio);
    return pixmap;
}

UiLabel* centred_label(const UiServices& ui, const QString& key, int px, const QColor& col, bool bold_look = false)
{
    UiLabel* label = UIHelpers::make_label(ui.text(key), px, col, bold_look);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

Boot::Boot(const UiServices& ui, QWidget* parent) : QWidget(parent), ui_(ui)
{
    build();
    if (FrameDriver* frames = ui_.frames)
        connect(frames, &FrameDriver::frame, this, &Boot::process_frame);
    run_start_sequence();
}

void Boot::build()
{
    // Column: icon, title, subtitle, spacer, bar, status; centred in the screen. The vertical
    // margins keep it clear of the awning and the version line on short windows.
    auto* column = new QVBoxLayout(this);
    column->setSpacing(STYLE.column_gap);
    column->addStretch(1);

    // The picture comes once the patch pack is mounted, which may replace it.
    icon_ = new QLabel(this);
    icon_->setFixedSize(STYLE.icon_box, STYLE.icon_box);
    icon_->setAlignment(Qt::AlignCenter);
    column->addWidget(icon_, 0, Qt::AlignHCenter);

    column->addWidget(centred_label(ui_, QStringLiteral("app_title"), STYLE.title_px, STYLE.gold, true));
    column->addWidget(centred_label(ui_, QStringLiteral("app_subtitle"), STYLE.subtitle_px, STYLE.subtitle));

    // A widget rather than a layout spacing, so the column's gaps lie on both sides of it.
    auto* spacer = new QWidget(this);
    spacer->setFixedHeight(STYLE.spacer);
    column->addWidget(spacer);

    progress_bar_ = UIHelpers::make_progress_bar(0.0, STYLE.gold, STYLE.track, STYLE.bar_height);
    progress_bar_->setFixedWidth(STYLE.bar_width);
    column->addWidget(progress_bar_, 0, Qt::AlignHCenter);

    status_label_ = centred_label(ui_, QStringLiteral("boot_loading"), STYLE.status_px, STYLE.status);
    column->addWidget(status_label_);
    column->addStretch(1);

    // Awning and version line lie outside the column, placed on every resize.
    awning_ = new BootAwning(this);
    const int hem = awning_->height();
    column->setContentsMargins(STYLE.column_side_margin, hem, STYLE.column_side_margin, hem);

    version_label_ = UIHelpers::make_label(QStringLiteral("v") + QLatin1String(OtaManager::CURRENT_APK_VERSION),
                                           STYLE.version_px, STYLE.version);
    version_label_->setParent(this);
    version_label_->setAlignment(Qt::AlignCenter);
}

void Boot::set_step(const QString& status_key, double bar_value)
{
    status_label_->setText(ui_.text(status_key));
    progress_bar_->set_value(bar_value);
}

void Boot::run_start_sequence()
{
    OtaManager* ota = ui_.ota;
    OnlineManager* online = ui_.online;
    GameState* game = ui_.game;

    // 1: everything loaded from here on sees the installed pack's files.
    set_step(QStringLiteral("boot_ota_mount"), 25);
    if (ota)
        ota->mount_installed_pck_on_boot();
    app_icon_ = AssetImages::load(QStringLiteral("assets/images/app_icon.png"));
    icon_->setPixmap(icon_pixmap(app_icon_, devicePixelRatioF()));

    // 2: the check reports later, on whatever screen is showing by then.
    set_step(QStringLiteral("boot_ota_check"), 55);
    if (ota)
        ota->check_for_updates(false);

    // 3: a new player gets a session from the welcome dialog instead.
    set_step(QStringLiteral("boot_loading"), 80);
    if (game && online && game->has_completed_welcome && online->auth_token.isEmpty())
        online->ensure_session(game->shop_name);

    set_step(QStringLiteral("boot_ready"), 100);
}

void Boot::process_frame(double delta)
{
    if (handover_made_)
        return;
    elapsed_ += delta;
    // The tolerance keeps a run of frames that sums to 0.35 s from missing it by a rounding error.
    if (elapsed_ + 1e-9 < HANDOVER_DELAY) {
        constexpr double kFrameSeconds = double(FrameDriver::FRAME_PERIOD_NS) / 1e9;
        if (!handover_announced_ && elapsed_ + kFrameSeconds + 1e-9 >= HANDOVER_DELAY) {
            handover_announced_ = true;
            emit handover_coming();
        }
        return;
    }
    handover_made_ = true;
    emit handover_requested();
}

void Boot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), STYLE.background);
}

void Boot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    awning_->setGeometry(0, 0, width(), awning_->height());
    version_label_->setGeometry(0, height() - STYLE.version_top, width(), STYLE.version_top - STYLE.version_bottom);
}
