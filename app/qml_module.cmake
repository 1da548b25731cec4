# Sources and views of the QML module "Parlo" (the `app` library).
qt_add_qml_module(app
  URI Parlo
  VERSION 1.0
  OUTPUT_DIRECTORY ${PARLO_QML_DIR}
  PLUGIN_TARGET appplugin
  SOURCES
    main.cpp
    auth_gate.h auth_gate.cpp
  QML_FILES
    ParloApp.qml
    AuthGate.qml
    Splash.qml
)
set_target_properties(appplugin PROPERTIES INSTALL_RPATH "$ORIGIN")
