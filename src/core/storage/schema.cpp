#include "core/storage/schema.h"

namespace kestrune::core {

// Column names and CHECK lists are the contract with every reader and writer
// of these tables; keep them exactly as they are.
const char *const SCHEMA_V1_SQL = R"SQL(
CREATE TABLE IF NOT EXISTS schema_migrations (
    version INTEGER PRIMARY KEY,
    applied_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS indexed_roots (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    path TEXT UNIQUE NOT NULL,
    is_recursive INTEGER NOT NULL DEFAULT 1,
    is_enabled INTEGER NOT NULL DEFAULT 1,
    last_scanned_at TIMESTAMP,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS indexed_files (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    original_path TEXT UNIQUE NOT NULL,
    filename TEXT NOT NULL,
    extension TEXT NOT NULL COLLATE NOCASE,
    size_bytes INTEGER NOT NULL,
    mtime REAL NOT NULL,
    ctime REAL NOT NULL,
    last_verified_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    status TEXT NOT NULL DEFAULT 'ACTIVE' CHECK(status IN ('ACTIVE', 'MISSING', 'ERROR')),
    content_hash TEXT,
    item_uuid TEXT,
    vol_serial INTEGER,
    file_index INTEGER,
    dna TEXT,
    missing_silenced_path TEXT
);
CREATE INDEX IF NOT EXISTS idx_files_path ON indexed_files(original_path);
CREATE INDEX IF NOT EXISTS idx_files_ext ON indexed_files(extension);
CREATE INDEX IF NOT EXISTS idx_files_mtime ON indexed_files(mtime);
CREATE INDEX IF NOT EXISTS idx_files_status ON indexed_files(status);

CREATE TABLE IF NOT EXISTS workspaces (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    uuid TEXT UNIQUE,
    name TEXT UNIQUE NOT NULL,
    description TEXT,
    icon TEXT DEFAULT 'workspace_default',
    color TEXT DEFAULT '#4A90E2',
    is_active INTEGER NOT NULL DEFAULT 0,
    display_order INTEGER NOT NULL DEFAULT 0,
    wallpaper_type TEXT DEFAULT 'COLOR',
    wallpaper_value TEXT DEFAULT '#0D0F18',
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS virtual_folders (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    workspace_id INTEGER NOT NULL,
    parent_id INTEGER,
    name TEXT NOT NULL,
    folder_type TEXT NOT NULL DEFAULT 'MANUAL' CHECK(folder_type IN ('MANUAL', 'SMART')),
    icon TEXT DEFAULT 'folder_default',
    color TEXT DEFAULT '#607D8B',
    display_order INTEGER NOT NULL DEFAULT 0,
    is_expanded INTEGER NOT NULL DEFAULT 0,
    fence_width INTEGER NOT NULL DEFAULT 360,
    fence_height INTEGER NOT NULL DEFAULT 270,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY(workspace_id) REFERENCES workspaces(id) ON DELETE CASCADE,
    FOREIGN KEY(parent_id) REFERENCES virtual_folders(id) ON DELETE CASCADE,
    UNIQUE(workspace_id, parent_id, name)
);
CREATE INDEX IF NOT EXISTS idx_vf_workspace ON virtual_folders(workspace_id);

CREATE TABLE IF NOT EXISTS virtual_folder_items (
    virtual_folder_id INTEGER NOT NULL,
    file_id INTEGER NOT NULL,
    manual_order INTEGER DEFAULT 0,
    added_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    PRIMARY KEY(virtual_folder_id, file_id),
    FOREIGN KEY(virtual_folder_id) REFERENCES virtual_folders(id) ON DELETE CASCADE,
    FOREIGN KEY(file_id) REFERENCES indexed_files(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_vfi_folder ON virtual_folder_items(virtual_folder_id);
CREATE INDEX IF NOT EXISTS idx_vfi_file ON virtual_folder_items(file_id);

CREATE TABLE IF NOT EXISTS smart_rules (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    virtual_folder_id INTEGER NOT NULL,
    field TEXT NOT NULL CHECK(field IN ('extension', 'filename', 'original_path', 'size_bytes', 'mtime_days')),
    operator TEXT NOT NULL CHECK(operator IN ('EQUALS', 'NOT_EQUALS', 'CONTAINS', 'STARTS_WITH', 'ENDS_WITH', 'GREATER_THAN', 'LESS_THAN', 'IN_LIST', 'REGEX')),
    value TEXT NOT NULL,
    is_enabled INTEGER NOT NULL DEFAULT 1,
    FOREIGN KEY(virtual_folder_id) REFERENCES virtual_folders(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_rules_folder ON smart_rules(virtual_folder_id);

CREATE TABLE IF NOT EXISTS user_settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS scan_history (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    root_id INTEGER,
    started_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    finished_at TIMESTAMP,
    items_scanned INTEGER DEFAULT 0,
    items_added INTEGER DEFAULT 0,
    items_updated INTEGER DEFAULT 0,
    items_missing INTEGER DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'RUNNING' CHECK(status IN ('RUNNING', 'COMPLETED', 'FAILED', 'CANCELLED')),
    error_message TEXT,
    FOREIGN KEY(root_id) REFERENCES indexed_roots(id) ON DELETE SET NULL
);

CREATE TABLE IF NOT EXISTS workspace_desktop_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    workspace_id INTEGER NOT NULL,
    item_type TEXT NOT NULL CHECK(item_type IN ('FILE', 'APP', 'VIRTUAL_FOLDER', 'LINK', 'FOLDER', 'VIRTUAL_WORKSPACE')),
    name TEXT NOT NULL,
    target_path TEXT NOT NULL,
    pos_x INTEGER NOT NULL DEFAULT 40,
    pos_y INTEGER NOT NULL DEFAULT 40,
    icon_path TEXT,
    item_uuid TEXT,
    vol_serial INTEGER,
    file_index INTEGER,
    dna TEXT,
    source_lnk_path TEXT,
    missing_silenced_path TEXT,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY(workspace_id) REFERENCES workspaces(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_wdi_workspace ON workspace_desktop_items(workspace_id);

CREATE TABLE IF NOT EXISTS file_change_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL,
    old_path TEXT NOT NULL DEFAULT '',
    new_path TEXT NOT NULL DEFAULT '',
    title TEXT NOT NULL DEFAULT '',
    message TEXT NOT NULL DEFAULT '',
    workspaces_json TEXT NOT NULL DEFAULT '[]',
    virtual_folders_json TEXT NOT NULL DEFAULT '[]',
    payload_json TEXT NOT NULL DEFAULT '{}',
    is_resolved INTEGER NOT NULL DEFAULT 0,
    is_read INTEGER NOT NULL DEFAULT 0,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX IF NOT EXISTS idx_fce_resolved_created ON file_change_events(is_resolved, created_at DESC);
)SQL";

} // namespace kestrune::core
