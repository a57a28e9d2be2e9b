#pragma once

// What the dock reads out of a drag's data: the workspace id of a dragged
// workspace button, the entry of a dragged fence tile, and the local paths
// of a file drag. Pure functions of the mime data, so a drag is judged the
// same way at every event.

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <utility>

class QMimeData;

namespace kestrune::ui {

// The drag format of a workspace button: its only format.
inline constexpr char DOCK_WS_MIME[] = "application/x-kestrune-dock-workspace";

// The payload of a workspace drag: the id in decimal digits, nothing else.
QByteArray dock_ws_payload(qint64 workspace_id);

// The id of a workspace drag; none when the format is absent or its payload
// is not UTF-8 text holding one decimal integer (white space around allowed).
std::optional<qint64> read_dock_ws_id(const QMimeData *mime);

// (folder id, file id) of a fence tile drag; none unless the payload reads
// as two decimal integers around the first ":", both above zero.
std::optional<std::pair<qint64, qint64>> read_fence_tile_payload(const QMimeData *mime);

// The local paths of a file drag, in URL order; empty, refusing the whole
// drag, when any URL is not a local file, names another machine or names
// nothing that exists. Every URL is checked for another machine before any
// path is looked up, so a drag never reaches out over the network.
QStringList desktop_paths_from_mime(const QMimeData *mime);

// The user's desktop folder, then the shared one named by PUBLIC when that
// is set; neither is checked for existence.
QStringList windows_desktop_folders();

} // namespace kestrune::ui
