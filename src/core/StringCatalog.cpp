/*
 * Holds the player's texts as one constant table, each row a key with its Turkish and English
 * wording, and hands the table out as a read-only view. Placeholders such as {cost} are plain text
 * here, to be replaced by name. A name has to be the same in both languages, while its position is
 * free: "hud_day" is "{day}. gün" in one and "Day {day}" in the other. The percent sign is
 * ordinary text and follows each language, before the number in Turkish and after it in English.
 */
#include "core/StringCatalog.h"

namespace {

// {key, Turkish, English}. The Turkish texts speak to the player informally ("sen").
const StringRow kRows[] = {
    // Application title on the boot splash
    {"app_title", "Zerbostan Online", "Zerbostan Online"},
    {"app_subtitle", "Mahalleden yıldıza — Şimdi Online!", "From corner stall to star — Now Online!"},

    // Boot status lines; "boot_ota_check" is also the updater's status while it checks
    {"boot_loading", "Tezgâh kuruluyor...", "Setting up the stall..."},
    {"boot_ota_check", "Güncellemeler kontrol ediliyor...", "Checking for updates..."},
    {"boot_ota_mount", "Yama yükleniyor...", "Mounting patch..."},
    {"boot_ready", "Açılıyor!", "Ready!"},

    // Navigation bar, in tab order
    {"tab_shop", "Dükkan", "Shop"},
    {"tab_upgrades", "Yükselt", "Upgrade"},
    {"tab_store", "Mağaza", "Store"},
    {"tab_quests", "Görev", "Quests"},
    {"tab_staff", "Ekip", "Staff"},
    {"tab_branches", "Şube", "Branch"},
    {"tab_hal", "Hal", "Market"},

    // Header; "hud_day" also in the gossip line and the album, "hud_level" on upgrade cards
    {"hud_cash", "KASA", "CASH"},
    {"hud_day", "{day}. gün", "Day {day}"},
    {"hud_popularity", "Popülerlik", "Popularity"},
    {"hud_congestion", "Yoğunluk", "Crowd"},
    {"hud_customers", "Müşteri", "Guests"},
    {"hud_per_min", "{val}/dk", "{val}/min"},
    {"hud_per_sec", "{val}/sn", "{val}/s"},
    {"hud_popularity_tip", "Popülerlik müşteri çeker; ucuz fiyat, tabela ve ışıklar onu yükseltir.", "Popularity draws guests; low prices, signs and lights raise it."},
    {"hud_congestion_tip", "Kasaların ne kadar dolu olduğu; %130'u geçerse kazancın dörtte biri kaçar.", "How full your registers are; above 130% a quarter of the takings is lost."},
    {"hud_customers_tip", "Dükkanına her dakika gelen müşteri sayısı.", "How many guests come to your shop each minute."},
    {"hud_level", "Sv. {lvl}", "Lv. {lvl}"},
    {"hud_golden_apples", "Altın Elma", "Golden Apple"},

    // Weather, looked up as "weather_" + weather
    {"weather_sunny", "Güneşli", "Sunny"},
    {"weather_cloudy", "Bulutlu", "Cloudy"},
    {"weather_rainy", "Yağmurlu", "Rainy"},
    {"weather_snowy", "Karlı", "Snowy"},

    // Seasons, looked up as "season_" + season
    {"season_spring", "İlkbahar", "Spring"},
    {"season_summer", "Yaz", "Summer"},
    {"season_autumn", "Sonbahar", "Autumn"},
    {"season_winter", "Kış", "Winter"},

    // Price policy card
    {"price_policy", "Fiyat politikası", "Price policy"},
    {"price_cheap", "UCUZ", "CHEAP"},
    {"price_normal", "NORMAL", "NORMAL"},
    {"price_luxury", "LÜKS", "LUXURY"},

    // Metric tiles of the price policy card
    {"metric_customers", "MÜŞTERİ", "CUSTOMERS"},
    {"metric_per_person", "KİŞİ BAŞI", "PER GUEST"},
    {"metric_popularity", "POPÜLERLİK", "POPULARITY"},

    // Buttons and shortcut labels
    {"action_gift", "Hediye", "Gift"},
    {"action_wheel", "Çark", "Wheel"},
    {"action_album", "Albüm", "Album"},
    {"action_festival", "Şenlik", "Fest"},
    {"action_claim", "Al", "Claim"},
    {"action_claimed", "Alındı", "Claimed"},
    {"action_double", "2× Al", "Claim 2×"},
    {"action_close", "Kapat", "Close"},
    {"action_cancel", "Vazgeç", "Cancel"},
    {"action_confirm", "Onayla", "Confirm"},
    {"action_ok", "Tamam", "OK"},
    {"action_buy", "Satın Al", "Buy"},
    {"action_equip", "Kuşan", "Equip"},
    {"action_equipped", "Kuşanıldı", "Equipped"},
    {"action_free", "Ücretsiz", "Free"},
    {"action_refresh", "Yenile", "Refresh"},
    {"action_send", "Gönder", "Send"},
    {"action_visit", "Ziyaret Et", "Visit"},

    // Random events, their buttons and outcomes
    {"event_tahsildar_title", "Tahsildar Tahsin Geldi!", "Inspector Tahsin Arrived!"},
    {"event_tahsildar_desc", "Belediye vergi kontrolü yapıyor. Ceza: {cost}", "City tax check in progress. Fee: {cost}"},
    {"event_tahsildar_pay", "Öde ({cost})", "Pay ({cost})"},
    {"event_tahsildar_bargain", "Pazarlık Et", "Bargain"},
    {"event_regular_title", "Veresiye Müdavimi: {name}", "Credit Regular: {name}"},
    {"event_regular_desc", "{name} veresiye alışveriş istiyor ({cost}). Daha sonra faiziyle ödeyecek!", "{name} asks to buy on credit ({cost}). Will repay with interest!"},
    {"event_regular_accept", "Onayla", "Approve"},
    {"event_regular_decline", "Sadece Peşin", "Cash Only"},
    {"event_rival_title", "Rakip Kampanya!", "Rival Promo!"},
    {"event_rival_desc", "{name} indirim başlattı. Karşı kampanya yap ya da görmezden gel.", "{name} started a discount campaign. Counter it or ignore."},
    {"event_rival_counter", "Kampanya ({cost})", "Counter ({cost})"},
    {"event_rival_ignore", "Görmezden Gel", "Ignore"},
    {"event_resolved_paid", "Vergi ödendi, tezgâh güvende!", "Fee paid, shop stays open!"},
    {"event_resolved_bargain_ok", "Pazarlık tuttu! İndirimli ödedin.", "Great bargain! Paid half."},
    {"event_resolved_bargain_fail", "Tahsin ikna olmadı, tam tutar ödendi.", "Inspector refused, paid full fee."},
    {"event_resolved_veresiye_ok", "{name} deftere yazıldı.", "{name} added to ledger."},
    {"event_resolved_veresiye_no", "Müşteri peşin ödemeden ayrıldı.", "Customer left without credit."},
    {"event_resolved_rival_ok", "Karşı kampanya tuttu! Popülerlik arttı.", "Counter promo worked! Popularity up."},
    {"event_resolved_rival_ignore", "Kısa süreli müşteri düşüşü yaşandı.", "Temporary dip in foot traffic."},
    {"event_veresiye_repaid", "{name} veresiye borcunu ödedi: +{amount}", "{name} repaid their tab: +{amount}"},

    // Upgrades tab, refusal and milestone toasts
    {"upgrades_title", "Tezgâh & Geliştirmeler", "Stalls & Upgrades"},
    {"upgrades_milestone", "×2 • +{apples} Elma", "×2 • +{apples} Apple"},
    {"upgrades_max", "MAKS", "MAX"},
    {"upgrades_effect", "+{val}/sn temel gelir", "+{val}/s base income"},
    {"upgrades_max_level_reached", "Maksimum seviye!", "Max level reached!"},
    {"upgrades_insufficient", "Yetersiz bakiye!", "Not enough cash!"},
    {"fx_milestone", "Kilometre taşı! ×2 gelir", "Milestone! ×2 income"},
    {"upgrades_milestone_hit", "Kilometre taşı! ×2 gelir ve +{apples} Altın Elma!", "Milestone! ×2 income & +{apples} Golden Apples!"},

    // Store tab
    {"store_title", "Mağaza & Kozmetik", "Store & Cosmetics"},
    {"store_mascots", "Maskotlar", "Mascots"},
    {"store_cosmetics", "Görünüm & Dekor", "Decor & Outfits"},
    {"store_boosts", "Altın Elma Paketleri", "Golden Apple Packs"},
    {"store_owned", "Sende var", "Owned"},
    {"store_boost_rush", "Altın Saat (10 dakikalık anında gelir)", "Golden Hour (10 min instant income)"},
    {"store_boost_morale", "Moral Ziyafeti (+40 Moral)", "Morale Feast (+40 Morale)"},
    {"store_boost_tea", "Çay Paketi (+5 Ücretsiz Çay)", "Tea Pack (+5 Free Teas)"},
    {"store_boost_apple_tip", "Altın Elmaları görevlerden, çarktan ve kilometre taşlarından kazan.", "Earn Golden Apples from quests, wheel, and milestones."},
    {"store_no_ads_perk", "Reklamsız Bonus: Günde {left} ücretsiz çay/ikiye katlama hakkı!", "Ad-free bonus: {left} free tea/double claims today!"},

    // Quests tab
    {"quests_title", "Görevler & Defter", "Quests & Ledger"},
    {"quests_daily", "Günlük Görevler", "Daily Quests"},
    {"quests_veresiye", "Veresiye Defteri", "Credit Ledger"},
    {"quests_veresiye_empty", "Açık veresiye hesabı yok.", "No open credit tabs."},
    {"quests_album_preview", "18 Günlük Meyve Albümü", "18-Day Fruit Album"},
    {"quests_album_open", "Albümü Aç", "Open Album"},
    {"quests_reward", "Ödül: {reward}", "Reward: {reward}"},

    // Daily quest lines, looked up as "quest_" + type, and the claim toast
    {"quest_sales", "Bugün {target} satış yap", "Complete {target} sales today"},
    {"quest_upgrades", "{target} geliştirme al", "Buy {target} upgrades"},
    {"quest_taps", "Şenlik veya kasaya {target} kez dokun", "Tap stall/festival {target} times"},
    {"quest_gifts", "Çark çevir veya hediye al ({target})", "Spin wheel or claim gift ({target})"},
    {"quest_claimed_toast", "Görev ödülü alındı!", "Quest reward claimed!"},

    // Staff tab; "staff_net" also on the branches tab
    {"staff_title", "Ekip & Moral", "Team & Morale"},
    {"staff_count", "{count} / {max} kadro", "{count} / {max} staff"},
    {"staff_morale", "EKİP MORALİ", "TEAM MORALE"},
    {"staff_salary", "Maaş", "Salary"},
    {"staff_net", "Net", "Net"},
    {"staff_treat_tea", "Çay İkram Et", "Serve Tea"},
    {"staff_treat_tea_free", "Ücretsiz Çay ({left})", "Free Tea ({left})"},
    {"staff_treat_tea_apple", "Moral Şöleni (5 Elma)", "Morale Feast (5 Apples)"},
    {"staff_hire", "İşe Al", "Hire"},
    {"staff_upgrade", "Geliştir", "Train"},
    {"staff_eff", "Verim: %{val}", "Eff: {val}%"},
    {"staff_sleeping", "Ekip yorgun! Çay ikram et.", "Team tired! Serve some tea."},

    // Branches tab and branch messages
    {"branches_title", "Şube Haritası", "Branch Map"},
    {"branches_here", "Buradasın", "You are here"},
    {"branches_go", "Tezgâha git", "Switch here"},
    {"branches_open", "Şube aç", "Open branch"},
    {"branches_req_pop", "Gerekli Popülerlik: {pop}", "Req. Popularity: {pop}"},
    {"branches_mult", "Gelir Çarpanı: ×{mult}", "Income Mult: ×{mult}"},
    {"branches_unlocked", "Yeni şube açıldı: {name}!", "New branch unlocked: {name}!"},
    {"fx_branch_opened", "{name} açıldı!", "{name} is open!"},

    // Online hall tab, visit dialog and online toasts
    {"hal_title", "Online Hal", "Online Market"},
    {"hal_sub_borsa", "Borsa", "Exchange"},
    {"hal_sub_leaders", "Mahalleler", "Neighbors"},
    {"hal_sub_market", "Pazar", "P2P"},
    {"hal_sub_chat", "Sohbet", "Chat"},
    {"hal_offline_notice", "Çevrimdışı mod — Yerel oyun sorunsuz çalışıyor.", "Offline mode — Local game works smoothly."},
    {"hal_offline_action", "Çevrimdışısın — bunun için sunucuya bağlanmak gerekiyor.", "You are offline — this needs the server."},
    {"hal_connected", "Canlı Bağlantı", "Live"},
    {"hal_owned_qty", "Stok: {qty}", "Stock: {qty}"},
    {"hal_buy_n", "Al {n}", "Buy {n}"},
    {"hal_sell_n", "Sat {n}", "Sell {n}"},
    {"hal_market_create", "İlan Ver", "Post Listing"},
    {"hal_market_price", "Birim Fiyat", "Unit Price"},
    {"hal_market_qty", "Adet", "Qty"},
    {"hal_market_empty", "Aktif ilan yok.", "No active listings."},
    {"hal_market_cancel", "İptal", "Cancel"},
    {"hal_chat_placeholder", "Komşulara selam yaz...", "Say hi to neighbors..."},
    {"hal_chat_empty", "Henüz mesaj yok.", "No messages yet."},
    {"hal_visit_gift", "Çay Hediye Et (+1 Elma)", "Gift Tea (+1 Apple)"},
    {"hal_visiting_badge", "Ziyaret: {name}", "Visiting: {name}"},
    {"hal_rank", "#{rank}", "#{rank}"},
    {"hal_online_dot", "Çevrimiçi", "Online"},
    {"hal_offline_dot", "Çevrimdışı", "Offline"},
    {"hal_payout_toast", "Pazar satışların hesabına yattı: +{amount}", "Market sales settled: +{amount}"},
    {"hal_gift_toast", "Komşularından {count} hediye geldi! (+{apples} Elma)", "Received {count} neighbor gift(s)! (+{apples} Apples)"},

    // Welcome dialog
    {"modal_welcome_title", "Zerbostan'a Hoş Geldin!", "Welcome to Zerbostan!"},
    {"modal_welcome_desc", "Dükkânına güzel bir isim ver ve tezgâhını aç.", "Name your neighborhood shop and open the stall."},
    {"modal_welcome_placeholder", "Örn: Bereket Manavı", "e.g. Sunny Greens"},
    {"modal_welcome_start", "Tezgâhı Aç", "Open Stall"},

    // Offline earnings dialog
    {"modal_offline_title", "Hoş Geldin!", "Welcome Back!"},
    {"modal_offline_desc", "{time} yokken ekibin çalıştı ve kazandı:", "While you were away ({time}), your team earned:"},

    // Daily gift dialog
    {"modal_gift_title", "Günlük Hediye Kutusu", "Daily Gift Box"},
    {"modal_gift_desc", "Günün hediyesi hazır! {day}. gün bonusu:", "Today's reward is ready! Day {day} bonus:"},
    {"modal_gift_already", "Bugünün hediyesini zaten aldın. Yarın tekrar gel!", "Already claimed today. Come back tomorrow!"},

    // Lucky wheel dialog
    {"modal_wheel_title", "Şans Çarkı", "Lucky Wheel"},
    {"modal_wheel_spin", "Çevir!", "Spin!"},
    {"modal_wheel_done", "Bugün çevirdin! Yarın tekrar gel.", "Already spun today! Come back tomorrow."},
    {"modal_wheel_won", "Kazandın: {prize}", "Won: {prize}"},

    // Album dialog
    {"modal_album_title", "18 Günlük Meyve Albümü", "18-Day Fruit Album"},

    // Festival dialog; the title also on the store tab
    {"modal_festival_title", "Mevsimlik Şenlik: Nar Haftası", "Seasonal Fest: Pomegranate Week"},
    {"modal_festival_desc", "Hızlı satış ve şenlik ödülleri için tezgâha dokun!", "Tap the stall for quick sales and fest rewards!"},
    {"modal_festival_sell", "Satış Yap (+{val})", "Sell (+{val})"},
    {"modal_festival_upgrade", "Tezgâh Geliştir ({cost})", "Upgrade Stall ({cost})"},
    {"modal_festival_progress", "Şenlik İlerlemesi", "Festival Progress"},

    // Settings dialog
    {"modal_settings_title", "Profil & Ayarlar", "Profile & Settings"},
    {"modal_settings_shop", "Dükkân Adı", "Shop Name"},
    {"modal_settings_title_rank", "Unvan", "Title"},
    {"modal_settings_lang", "Dil", "Language"},
    {"modal_settings_theme", "Tema", "Theme"},
    {"modal_settings_light", "Açık", "Light"},
    {"modal_settings_dark", "Koyu", "Dark"},
    {"modal_settings_sound", "Ses Efektleri", "Sound Effects"},
    {"modal_settings_on", "Açık", "On"},
    {"modal_settings_off", "Kapalı", "Off"},
    {"modal_settings_text_size", "Yazı Boyutu", "Text Size"},
    {"modal_settings_text_pct", "%{pct}", "{pct}%"},
    {"modal_settings_reduce_motion", "Hareketi Azalt", "Reduce Motion"},
    {"modal_settings_battery", "Pil Tasarrufu", "Battery Saver"},
    {"modal_settings_battery_note", "Sahne saniyede 30 kare", "30 frames a second for the scene"},

    // Statistics dialog, opened from the header's title and from the settings
    {"stats_title", "İstatistikler", "Statistics"},
    {"stats_lifetime", "Toplam Kazanç", "Lifetime Earnings"},
    {"stats_play_time", "Oyun Süresi", "Play Time"},
    {"stats_game_days", "Oynanan Gün", "Days Played"},
    {"stats_best_day", "En İyi Gün", "Best Day"},
    {"stats_best_day_value", "{day}. gün · {amount}", "Day {day} · {amount}"},
    {"stats_none", "—", "—"},
    {"stats_day_span", "{first}. gün – {last}. gün", "Day {first} – Day {last}"},
    {"stats_days_title", "Son 30 Günün Kazancı", "Earnings of the Last 30 Days"},
    {"stats_rate_title", "Son Saatlerin Net Geliri", "Net Income of the Last Hours"},
    {"stats_rate_now", "Şimdi {rate}", "Now {rate}"},
    {"stats_rate_span", "Son {min} dk", "Last {min} min"},
    {"stats_sources_title", "Gelir Nereden Geliyor", "Where the Income Comes From"},
    {"stats_by_branch", "Şubeler", "Branches"},
    {"stats_by_kind", "Türler", "Kinds"},
    {"stats_kind_register", "Kasalar", "Registers"},
    {"stats_kind_produce", "Ürünler", "Produce"},
    {"stats_kind_facility", "Tesisler", "Facilities"},
    {"stats_kind_other", "Ödüller ve Diğer", "Rewards and Other"},
    {"stats_events_title", "Olaylar ve Cevapların", "Events and Your Answers"},
    {"stats_event_tahsildar", "Tahsildar", "Tax Inspector"},
    {"stats_event_veresiye", "Veresiye", "Credit Regular"},
    {"stats_event_rival", "Rakip Kampanya", "Rival Promo"},
    {"stats_event_met", "{count} kez", "Met {count}"},
    {"stats_answers_tahsildar", "Ödendi {primary} · Pazarlık {secondary}", "Paid {primary} · Bargained {secondary}"},
    {"stats_answers_veresiye", "Onaylandı {primary} · Peşin {secondary}", "Approved {primary} · Cash only {secondary}"},
    {"stats_answers_rival", "Kampanya {primary} · Görmezden {secondary}", "Countered {primary} · Ignored {secondary}"},
    {"stats_apples_title", "Altın Elmalar", "Golden Apples"},
    {"stats_apples_earned", "Kazanılan", "Earned"},
    {"stats_apples_spent", "Harcanan", "Spent"},
    {"stats_empty", "Henüz kayıt yok; dükkân çalıştıkça burası dolar.", "Nothing recorded yet; this fills up as the shop runs."},

    // Account section of the settings dialog
    {"modal_account_title", "Hesap Bağla / Giriş", "Bind Account / Login"},
    {"modal_account_user", "Kullanıcı Adı", "Username"},
    {"modal_account_pass", "Şifre", "Password"},
    {"modal_account_bind", "Hesabı Bağla", "Bind Account"},
    {"modal_account_login", "Giriş Yap", "Sign In"},
    {"modal_account_logged_in", "Bağlı hesap: {user}", "Signed in as: {user}"},
    {"online_session_ended", "Oturum sona erdi: ayarlardan yeniden giriş yapın", "Your session has ended: sign in again from the settings"},

    // Version and update section, and the updater's status texts
    {"modal_ota_title", "Sürüm & OTA Güncelleme", "Version & OTA Updates"},
    {"modal_ota_apk", "APK Sürümü: {ver}", "APK Version: {ver}"},
    {"modal_ota_pck", "Yama (.pck): {ver}", "Patch (.pck): {ver}"},
    {"modal_ota_cfg", "Denge (JSON): {ver}", "Balance (JSON): {ver}"},
    {"modal_ota_check", "Güncelleme Kontrol Et", "Check Updates"},
    {"modal_ota_reload", "Şimdi Yeniden Başlat", "Restart Now"},
    {"modal_ota_apk_dl", "Yeni APK İndir", "Download New APK"},
    {"modal_ota_up_to_date", "Oyun güncel!", "Game is up to date!"},
    {"modal_ota_downloading", "İndiriliyor... %{pct}", "Downloading... {pct}%"},
    {"modal_ota_ready", "Yeni yama hazır! Uygulamak için yeniden başlat.", "New patch ready! Restart to apply."},
    {"modal_ota_new_apk", "Yeni APK sürümü mevcut: {ver}", "New APK available: {ver}"},
    {"modal_ota_error", "Güncelleme kontrol edilemedi.", "Could not check updates."},

    // First hints after the welcome
    {"hint_crates", "Meyve kasalarına dokun: her dokunuş ek satış getirir.", "Tap the crates: every tap brings an extra sale."},
    {"hint_upgrades", "Kazancınla buradan tezgâhını geliştir.", "Spend your earnings here to upgrade your stall."},
    {"hint_staff", "Ekibini buradan kur, moralini yüksek tut.", "Hire your team here and keep their morale up."},

    // Title promotion toast and gossip line
    {"modal_title_up", "Yeni Unvan: {name}! (+%{bonus} gelir)", "New Title: {name}! (+{bonus}% income)"},
    {"fx_new_title", "Yeni unvan: {name}", "New title: {name}"},

    // Save failure toast
    {"toast_save_disk_full", "Kaydedilemedi: disk dolu", "Could not save: the disk is full"},

    // Save codes: why a pasted or chosen code was refused (nothing was changed)
    {"save_code_empty", "Kod boş. Önce bir kayıt kodu yapıştır.", "The code is empty. Paste a save code first."},
    {"save_code_not_a_code", "Bu bir kayıt kodu değil.", "This is not a save code."},
    {"save_code_newer", "Bu kod oyunun daha yeni bir sürümünden. Önce oyunu güncelle.",
     "This code comes from a newer version of the game. Update the game first."},
    {"save_code_damaged", "Kod eksik ya da hatalı. Tamamını yeniden kopyala.",
     "The code is cut short or mistyped. Copy all of it again."},
    {"save_code_no_save", "Kod sağlam ama içinde bir kayıt yok.", "The code is intact but holds no save."},

    // Save export, import and backups (settings card and their dialogs)
    {"modal_settings_save_title", "Kayıt ve Yedekler", "Save and Backups"},
    {"modal_settings_export", "Kaydı dışa aktar", "Export save"},
    {"modal_settings_export_file", "Dosyaya yaz", "Save to a file"},
    {"modal_settings_export_done", "Kayıt kodu panoya kopyalandı.", "The save code is on the clipboard."},
    {"modal_settings_export_file_done", "Kayıt kodu dosyaya yazıldı.", "The save code was written to the file."},
    {"modal_settings_export_file_failed", "Dosya yazılamadı.", "The file could not be written."},
    {"modal_settings_import", "Kaydı içe aktar", "Import save"},
    {"modal_settings_backups", "Yedekler", "Backups"},
    {"modal_settings_no_backups", "Henüz yedek yok. Oyun her gün bir yedek alır.",
     "No backups yet. The game keeps one every day."},
    {"modal_settings_restore", "Geri yükle", "Restore"},
    {"modal_import_title", "Kaydı içe aktar", "Import save"},
    {"modal_import_hint", "Kayıt kodunu yapıştır ya da bir dosya seç.", "Paste a save code or choose a file."},
    {"modal_import_field", "Kayıt kodu", "Save code"},
    {"modal_import_paste", "Yapıştır", "Paste"},
    {"modal_import_file", "Dosyadan", "From a file"},
    {"modal_import_check", "Kodu incele", "Check the code"},
    {"modal_import_file_unreadable", "Dosya okunamadı.", "The file could not be read."},
    {"modal_restore_title", "Yedeği geri yükle", "Restore a backup"},
    {"modal_save_preview_heading", "Yüklenecek kayıt:", "The save to load:"},
    {"modal_save_preview_rank", "{title} · {day}. gün", "{title} · Day {day}"},
    {"modal_save_preview_earnings", "Toplam kazanç: {money}", "Lifetime earnings: {money}"},
    {"modal_save_preview_kept", "Yedek: {date}", "Backup of {date}"},
    {"modal_save_replace_note", "Şimdiki oyunun bir yedeği alınır, sonra bu kayıt yüklenir.",
     "The current game is kept as a backup first, then this save is loaded."},
    {"modal_save_load", "Bu kaydı yükle", "Load this save"},
    {"modal_save_cancel", "Vazgeç", "Cancel"},
    {"modal_save_backup_failed", "Şimdiki oyun yedeklenemedi; hiçbir şey değişmedi.",
     "The current game could not be backed up; nothing was changed."},
    {"modal_damaged_title", "Kayıt dosyası bozuk", "Damaged save file"},
    {"modal_damaged_question", "Kayıt dosyası bozuk. En son yedeği yükleyelim mi?",
     "Your save file is damaged. Load the newest backup?"},
    {"modal_damaged_restore", "Yedeği yükle", "Load the backup"},
    {"modal_damaged_new_game", "Yeni oyun başlat", "Start a new game"},

    // First gossip line
    {"gossip_welcome", "Mahallede yeni bir manav açıldı! Hayırlı işler!", "A brand-new grocer opened on the block! Best of luck!"},
};

} // namespace

// The span takes its length from the array, so a new row is included without a count to update,
// and the array lives for the whole run, so the view stays valid. Some rows are tied to
// ShopHistory: the endings of the "stats_kind_" keys equal income_kinds() plus other_kind(), and
// those of "stats_event_" and "stats_answers_" equal event_types(), so a new kind or type needs
// matching rows. The 30 days named in "stats_days_title" are written out, so that text has to
// change along with DAY_LIMIT.
std::span<const StringRow> StringCatalog::rows() { return kRows; }
