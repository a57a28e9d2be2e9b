# Precompiled headers: the standard library, Qt and the third-party headers
# that nearly every file of a layer reads. Each layer compiles its own set
# once; a test or benchmark program reuses the set of the support library it
# links, so two hundred small programs do not each parse Qt and GoogleTest
# again. Only headers from outside the project go in: a set that held our own
# headers would be rebuilt, and every file after it, on each edit.

set(KESTRUNE_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring>
  <exception> <filesystem> <functional> <limits> <map> <memory> <mutex>
  <optional> <set> <stdexcept> <string> <string_view> <system_error>
  <tuple> <unordered_map> <utility> <vector>)

set(KESTRUNE_PCH_CORE
  ${KESTRUNE_PCH_STD}
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo>
  <QHash> <QList> <QLoggingCategory> <QMetaType> <QObject> <QPointer>
  <QSet> <QString> <QStringList> <QStringView> <QThread> <QTimer>
  <QUrl> <QVariant> <QVariantMap>
  <nlohmann/json.hpp>)

set(KESTRUNE_PCH_GUI
  ${KESTRUNE_PCH_CORE}
  <QColor> <QGuiApplication> <QIcon> <QImage> <QPainter> <QPainterPath>
  <QPixmap> <QRect> <QRectF> <QScreen> <QWindow>)

set(KESTRUNE_PCH_WIDGETS
  ${KESTRUNE_PCH_GUI}
  <QAction> <QApplication> <QDialog> <QEvent> <QFrame> <QHBoxLayout>
  <QLabel> <QMenu> <QMouseEvent> <QPushButton> <QVBoxLayout> <QWidget>)

set(KESTRUNE_PCH_TEST <gtest/gtest.h> <QTemporaryDir>)
set(KESTRUNE_PCH_BENCH <benchmark/benchmark.h> <QTemporaryDir>)

# kestrune_precompile(<target> <set>...): gives the target the named sets
# (STD, CORE, GUI, WIDGETS, TEST, GUI_TEST, BENCH), unless precompiled headers are
# switched off.
function(kestrune_precompile target)
  if(NOT KESTRUNE_PCH)
    return()
  endif()
  set(headers "")
  foreach(set_name IN LISTS ARGN)
    if(set_name STREQUAL "GUI_TEST")
      list(APPEND headers ${KESTRUNE_PCH_TEST} <QSignalSpy> <QTest>)
    else()
      list(APPEND headers ${KESTRUNE_PCH_${set_name}})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# kestrune_reuse_precompiled(<target> <from>): compiles the target with the
# headers <from> already precompiled; both must be built with the same flags.
function(kestrune_reuse_precompiled target from)
  if(KESTRUNE_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# kestrune_pch_host(<name> <support> <set>...): a small program that links
# <support> and precompiles the named sets, built as every test or benchmark
# program over <support> is (position-independent executable, same
# definitions), so those programs can reuse its headers. A library could
# not host them: it compiles with -fPIC, a program with -fPIE, and GCC
# refuses a header precompiled the other way.
function(kestrune_pch_host name support)
  if(NOT KESTRUNE_PCH)
    return()
  endif()
  set(main ${CMAKE_CURRENT_BINARY_DIR}/${name}_main.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT "int main() { return 0; }\n")
  add_executable(${name} ${main})
  target_link_libraries(${name} PRIVATE ${support})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  kestrune_precompile(${name} ${ARGN})
endfunction()
