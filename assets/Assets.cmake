# The packaged sounds and pictures, relative to this folder; the game's build and the fuzz build
# both read this list.
set(ZERBOSTAN_ASSETS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ZERBOSTAN_SOUNDS
  audio/click.wav
  audio/coin.wav
  audio/error.wav
  audio/event_alert.wav
  audio/gift.wav
  audio/upgrade.wav)
set(ZERBOSTAN_IMAGES
  images/app_icon.png
  images/avatar_player.png
  images/npc_tahsin.png
  images/staff_ayse.png
  images/staff_emre.png
  images/staff_fatma.png
  images/staff_hasan.png
  images/staff_kemal.png
  images/staff_zeynep.png)
