# SPDX-License-Identifier: GPL-3.0-or-later
# Sources and views of the QML module "Parlo" (the `app` library).
qt_add_qml_module(app
  URI Parlo
  VERSION 1.0
  OUTPUT_DIRECTORY ${PARLO_QML_DIR}
  PLUGIN_TARGET appplugin
  SOURCES
    main.cpp
    platform_components.h platform_components.cpp
    app_arguments.h app_arguments.cpp
    app_state_provider.h app_state_provider.cpp
    auth_gate.h auth_gate.cpp
    theme.h theme.cpp
    platform/system_theme.h platform/system_theme.cpp
    ui/avatar_face.h ui/avatar_face.cpp
    ui/formatters.h ui/formatters.cpp
    ui/rounded_image.h ui/rounded_image.cpp
    ui/theme_provider.h ui/theme_provider.cpp
    ui/language_provider.h ui/language_provider.cpp
    ui/toast_queue.h ui/toast_queue.cpp
    ui/first_frame.h ui/first_frame.cpp
    ui/clipboard.h ui/clipboard.cpp
    ui/click_gate.h ui/click_gate.cpp
    ui/password_access.h ui/password_access.cpp
    ui/desktop_dialogs.h ui/desktop_dialogs.cpp
    ui/keyed_list_model.h
    platform/file_opener.h platform/file_opener.cpp
    platform/app_window_focus.h platform/app_window_focus.cpp
    # screens
    screens/auth_form_state.h screens/auth_form_state.cpp
    screens/login_screen.h screens/login_screen.cpp
    screens/register_screen.h screens/register_screen.cpp
    screens/home/chat_selection.h screens/home/chat_selection.cpp
    screens/home/conversation_list_model.h screens/home/conversation_list_model.cpp
    screens/home/conversation_filter_model.h screens/home/conversation_filter_model.cpp
    screens/home/home_screen_state.h screens/home/home_screen_state.cpp
    screens/home/window_title.h screens/home/window_title.cpp
    screens/chat/message_ownership.h screens/chat/message_ownership.cpp
    screens/chat/message_list_model.h screens/chat/message_list_model.cpp
    screens/chat/chat_context.h
    screens/chat/chat_history.h screens/chat/chat_history.cpp
    screens/chat/chat_search.h screens/chat/chat_search.cpp
    screens/chat/message_actions.h screens/chat/message_actions.cpp
    screens/chat/burn_timers.h screens/chat/burn_timers.cpp
    screens/chat/chat_view_state.h screens/chat/chat_view_state.cpp
    screens/chat/chat_composer.h screens/chat/chat_composer.cpp
    screens/chat/chat_uploads.h screens/chat/chat_uploads.cpp
    screens/chat/media_folders.h screens/chat/media_folders.cpp
    screens/chat/picture_loader.h screens/chat/picture_loader.cpp
    screens/chat/media_saving.h screens/chat/media_saving.cpp
    screens/pickers/forward_target.h
    screens/pickers/device_list_model.h screens/pickers/device_list_model.cpp
    screens/pickers/device_list_state.h screens/pickers/device_list_state.cpp
    screens/pickers/forward_friend_model.h screens/pickers/forward_friend_model.cpp
    screens/pickers/forward_picker_state.h screens/pickers/forward_picker_state.cpp
    screens/account/self_face.h screens/account/self_face.cpp
    screens/account/account_drawer_state.h screens/account/account_drawer_state.cpp
    screens/account/friend_list_model.h screens/account/friend_list_model.cpp
    screens/account/friend_list_state.h screens/account/friend_list_state.cpp
    screens/settings/settings_screen_state.h screens/settings/settings_screen_state.cpp
    screens/storage/saved_files.h screens/storage/saved_files.cpp
    screens/storage/saved_file_list_model.h screens/storage/saved_file_list_model.cpp
    screens/storage/storage_screen_state.h screens/storage/storage_screen_state.cpp
    screens/profile/profile_screen_state.h screens/profile/profile_screen_state.cpp
    screens/trust/key_change_guard.h screens/trust/key_change_guard.cpp
    screens/trust/safety_number_state.h screens/trust/safety_number_state.cpp
    screens/trust/qr_code.h screens/trust/qr_code.cpp
  QML_FILES
    ParloApp.qml
    AuthGate.qml
    Splash.qml
    ui/AppAvatar.qml
    ui/AppButton.qml
    ui/AppDialog.qml
    ui/AppDivider.qml
    ui/AppIcon.qml
    ui/AppProgressBar.qml
    ui/AppTextButton.qml
    ui/AppText.qml
    ui/AppTextField.qml
    ui/AppToolTip.qml
    ui/AppIconButton.qml
    ui/BrandMark.qml
    ui/HoverBox.qml
    ui/FocusRing.qml
    ui/Spinner.qml
    ui/ToastView.qml
    ui/AuthLayout.qml
    ui/AuthError.qml
    ui/AppBar.qml
    ui/ConfirmDialog.qml
    ui/AppCountedField.qml
    ui/FileChooser.qml
    ui/FilePicker.qml
    # screens
    screens/LoginScreen.qml
    screens/RegisterScreen.qml
    screens/home/HomeScreen.qml
    screens/home/HomeWide.qml
    screens/home/HomeSidebar.qml
    screens/home/SearchField.qml
    screens/home/HomeNavItem.qml
    screens/home/SectionHeader.qml
    screens/home/HomeWelcome.qml
    screens/home/WelcomeTile.qml
    screens/home/HomeCompact.qml
    screens/home/ConversationRow.qml
    screens/home/AddFriendDialog.qml
    screens/home/UnreadBadge.qml
    # chat
    screens/chat/ChatView.qml
    screens/chat/ChatPage.qml
    screens/chat/ChatHeader.qml
    screens/chat/BurnLabel.qml
    screens/chat/ChatEmptyState.qml
    screens/chat/ChatSearchBar.qml
    screens/chat/EarlierMessagesMark.qml
    screens/chat/ChatLoadError.qml
    screens/chat/BubbleFrame.qml
    screens/chat/MessageBubble.qml
    screens/chat/MessageText.qml
    screens/chat/DeviceBadge.qml
    screens/chat/ChatInputRow.qml
    screens/chat/DropOverlay.qml
    screens/chat/PictureTile.qml
    screens/chat/FileCard.qml
    screens/chat/PendingBubble.qml
    screens/chat/ImageViewer.qml
    screens/chat/MessageMenu.qml
    screens/chat/MessageActionsLayer.qml
    screens/chat/BurnCover.qml
    # pickers
    screens/pickers/PickerRow.qml
    screens/pickers/DevicePickerDialog.qml
    screens/pickers/ForwardPickerDialog.qml
    # account drawer, friend list, invite codes
    screens/account/AccountDrawer.qml
    screens/account/DrawerItem.qml
    screens/account/SelfAvatar.qml
    screens/account/FriendListDialog.qml
    screens/account/FriendRow.qml
    screens/account/InviteCodeDialog.qml
    # settings, storage, profile
    screens/settings/SettingsScreen.qml
    screens/settings/SettingsEntry.qml
    screens/settings/SwitchMark.qml
    screens/settings/DeviceNameDialog.qml
    screens/settings/FolderChoiceDialog.qml
    screens/settings/LanguageDialog.qml
    screens/settings/DeleteAccountDialog.qml
    screens/storage/StorageScreen.qml
    screens/storage/StorageHeading.qml
    screens/storage/SavedFileRow.qml
    screens/profile/ProfileScreen.qml
    # key pinning and safety numbers
    screens/trust/KeyChangeBanner.qml
    screens/trust/KeyChangeSendConfirm.qml
    screens/trust/SafetyNumberDialog.qml
    screens/trust/SafetyNumberButton.qml
  RESOURCES
    assets/icon.png
)
set_target_properties(appplugin PROPERTIES INSTALL_RPATH "$ORIGIN")

# The generated type registrations include the headers by file name.
target_include_directories(app PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ui ${CMAKE_CURRENT_SOURCE_DIR}/screens
                                       ${CMAKE_CURRENT_SOURCE_DIR}/screens/home ${CMAKE_CURRENT_SOURCE_DIR}/screens/chat
                                       ${CMAKE_CURRENT_SOURCE_DIR}/screens/pickers
                                       ${CMAKE_CURRENT_SOURCE_DIR}/screens/account ${CMAKE_CURRENT_SOURCE_DIR}/screens/settings
                                       ${CMAKE_CURRENT_SOURCE_DIR}/screens/storage ${CMAKE_CURRENT_SOURCE_DIR}/screens/profile
                                       ${CMAKE_CURRENT_SOURCE_DIR}/screens/trust)

# The desktop portal tells the light/dark preference on Linux desktops.
if(TARGET Qt6::DBus)
  target_sources(app PRIVATE platform/portal_color_scheme.h platform/portal_color_scheme.cpp)
  target_compile_definitions(app PRIVATE PARLO_HAVE_PORTAL)
  target_link_libraries(app PRIVATE Qt6::DBus)
endif()

# Desktop notifications: the messages of an icon in the notification area on Windows,
# elsewhere the freedesktop notification service.
if(WIN32)
  target_sources(app PRIVATE platform/tray_notifier.h platform/tray_notifier_windows.cpp)
  target_link_libraries(app PRIVATE shell32 user32)
elseif(TARGET Qt6::DBus)
  target_sources(app PRIVATE platform/desktop_notifier.h platform/desktop_notifier.cpp)
  set_source_files_properties(app_state_provider.cpp PROPERTIES COMPILE_DEFINITIONS PARLO_HAVE_DESKTOP_NOTIFIER)
endif()

# Opening a file with its default program: the Windows shell and GIO on Linux desktops
# say why it could not; elsewhere the desktop services only say whether it worked.
if(WIN32)
  target_sources(app PRIVATE platform/file_opener_windows.cpp)
  target_link_libraries(app PRIVATE shell32)
elseif(APPLE)
  target_sources(app PRIVATE platform/file_opener_desktop.cpp)
else()
  pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
  target_sources(app PRIVATE platform/file_opener_gio.cpp)
  # GIO's headers name struct members `signals`, which Qt's keywords would replace
  # (and so cannot take the precompiled Qt headers, which were read with the keywords).
  set_source_files_properties(platform/file_opener_gio.cpp PROPERTIES COMPILE_DEFINITIONS QT_NO_KEYWORDS
                                                                      SKIP_PRECOMPILE_HEADERS ON)
  target_link_libraries(app PRIVATE PkgConfig::GIO)
endif()

# The desktop's platform theme tells whether it has file choosers of its own.
target_link_libraries(app PRIVATE Qt6::GuiPrivate)

# Save folders are listed and pictures read off the UI thread.
target_link_libraries(app PRIVATE Qt6::Concurrent)
