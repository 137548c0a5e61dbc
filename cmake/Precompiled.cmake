# The standard and Qt headers most units include, parsed once per library
# instead of once per unit: they are more than half of what the compiler reads
# for a typical unit of the board (see VELTRA_PCH in the top CMakeLists.txt
# for when it pays). Targets whose compile flags are the same
# share one precompiled header (REUSE_FROM); a unit still includes what it
# uses, so a build without them (-DVELTRA_PCH=OFF) compiles the same code.
set(VELTRA_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <map> <memory> <mutex> <optional> <set> <span> <string>
  <string_view> <system_error> <utility> <vector>
  <QAction> <QApplication> <QComboBox> <QCoreApplication> <QGuiApplication> <QImage>
  <QLabel> <QMenu> <QMouseEvent> <QPainter> <QPushButton> <QScreen> <QString>
  <QStringList> <QTimer> <QWidget> <QWindow>)

# What the test programs add: the test frameworks.
set(VELTRA_TEST_PCH_HEADERS ${VELTRA_PCH_HEADERS} <gtest/gtest.h> <QTest>)

# veltra_precompile(<target> HEADERS <header>...) precompiles the headers for
# the target; veltra_precompile(<target> FROM <other>) reuses another target's
# precompiled header, which is right only when both compile with the same
# flags and definitions.
function(veltra_precompile target)
  cmake_parse_arguments(arg "" "FROM" "HEADERS" ${ARGN})
  if(NOT VELTRA_PCH)
    return()
  endif()
  if(arg_FROM)
    target_precompile_headers(${target} REUSE_FROM ${arg_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${arg_HEADERS})
  endif()
endfunction()
