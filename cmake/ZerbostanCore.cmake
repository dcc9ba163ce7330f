# The game core as a function, so that the game's build and the fuzz build (which instruments it)
# define it from one list of files.
set(ZERBOSTAN_CORE_DIR ${CMAKE_CURRENT_LIST_DIR}/../src/core)

# zerbostan_add_core(<rules target> <core target> AUDIO_MODULE <file> NETWORK_MODULE <file>
#                    MODULE_RELDIR <dir>)
# The rules are the catalogue, its records and the economy: all the server needs. The core adds
# the game state, files, text, theme, sound and the online client on top of them.
function(zerbostan_add_core rules core)
  cmake_parse_arguments(ARG "" "AUDIO_MODULE;NETWORK_MODULE;MODULE_RELDIR" "" ${ARGN})
  set(dir ${ZERBOSTAN_CORE_DIR})
  add_library(${rules} STATIC
    ${dir}/AppleBoosts.h
    ${dir}/Economy.cpp ${dir}/Economy.h
    ${dir}/EventMath.cpp ${dir}/EventMath.h
    ${dir}/GameConfig.cpp ${dir}/GameConfig.h
    ${dir}/GameRecords.h
    ${dir}/TextFormat.cpp ${dir}/TextFormat.h
    ${dir}/WheelPrizes.h)
  target_include_directories(${rules} PUBLIC ${dir}/..)
  target_link_libraries(${rules} PUBLIC Qt6::Core)

  add_library(${core} STATIC
    ${dir}/Assets.cpp ${dir}/Assets.h
    ${dir}/AtomicFile.cpp ${dir}/AtomicFile.h
    ${dir}/AudioModule.cpp ${dir}/AudioOutput.h
    ${dir}/FrameDriver.cpp ${dir}/FrameDriver.h
    ${dir}/GameModules.cpp ${dir}/GameModules.h
    ${dir}/GameState.cpp ${dir}/GameState.h
    ${dir}/GameStateEvents.cpp ${dir}/GameStateInvest.cpp ${dir}/GameStateRewards.cpp ${dir}/GameStateSave.cpp
    ${dir}/HttpClient.cpp ${dir}/HttpClient.h
    ${dir}/HttpReply.cpp ${dir}/HttpReply.h
    ${dir}/HttpTransport.h
    ${dir}/I18n.cpp ${dir}/I18n.h
    ${dir}/NetworkModule.cpp
    ${dir}/OnlineManager.cpp ${dir}/OnlineManager.h ${dir}/OnlineServices.cpp
    ${dir}/OtaManager.cpp ${dir}/OtaManager.h
    ${dir}/PackFormat.cpp ${dir}/PackFormat.h
    ${dir}/Preferences.cpp ${dir}/Preferences.h
    ${dir}/Random.h
    ${dir}/SaveBackups.cpp ${dir}/SaveBackups.h
    ${dir}/SaveCode.cpp ${dir}/SaveCode.h
    ${dir}/Services.cpp ${dir}/Services.h
    ${dir}/SettingsFile.cpp ${dir}/SettingsFile.h
    ${dir}/ShopHistory.cpp ${dir}/ShopHistory.h
    ${dir}/SoundManager.cpp ${dir}/SoundManager.h
    ${dir}/SoundMixer.cpp ${dir}/SoundMixer.h
    ${dir}/StringCatalog.cpp ${dir}/StringCatalog.h
    ${dir}/ThemeManager.cpp ${dir}/ThemeManager.h
    ${dir}/WavDecoder.cpp ${dir}/WavDecoder.h)
  target_link_libraries(${core} PUBLIC ${rules})
  # The modules are looked for by file name beside the game, then in the installed library folder.
  target_compile_definitions(${core} PRIVATE
    ZERBOSTAN_AUDIO_MODULE="${ARG_AUDIO_MODULE}"
    ZERBOSTAN_NETWORK_MODULE="${ARG_NETWORK_MODULE}"
    ZERBOSTAN_MODULE_INSTALL_RELDIR="${ARG_MODULE_RELDIR}")
endfunction()
