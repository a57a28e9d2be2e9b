#!/usr/bin/env python3
"""Moves the sources and their tests into the rooms tools/rooms/rooms.txt
gives them.

    python3 tools/rooms/move.py [--dry-run]

Run it on a clean checkout (it refuses a tree with changes or untracked
files). It

  - stops, listing them, at source files of the layers with rooms (and at
    test files of their tests) that the table does not name, at files it
    names that are gone, and at a plan that would break the room order of
    cmake/KestruneLayers.cmake;
  - moves every file with `git mv`, so its history follows it;
  - rewrites every #include "..." of a moved file in src/, tests/, bench/,
    fuzz/ and tools/, and every other mention of a moved file's path (CMake
    lists, comments, README.md);
  - puts tools/rooms/layout.md in place of README.md's Layout section when
    that section is still the one the draft was written against;
  - turns the room check on (KESTRUNE_CHECK_ROOMS) and runs it.

Everything it changed is staged; commit it. Run again on the moved tree it
changes nothing, or only what a later merge brought in under an old path.
"""

import argparse
import hashlib
import os
import re
import subprocess
import sys
from collections import Counter, defaultdict

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TABLE = os.path.join(HERE, 'rooms.txt')
LAYOUT = os.path.join(HERE, 'layout.md')
LAYERS_CMAKE = 'cmake/KestruneLayers.cmake'
LAYERS = ['base', 'platform', 'core', 'ui', 'app']
SOURCE_ENDINGS = ('.h', '.hpp', '.cpp', '.cc')
# Where includes and mentions are rewritten; tests/layers holds trees of its
# own whose paths only look like the program's.
CODE_FOLDERS = ['src', 'tests', 'bench', 'fuzz', 'tools']
TEXT_FOLDERS = CODE_FOLDERS + ['cmake', 'packaging', 'scripts', '.ci']
TEXT_FILES = ['README.md', 'CMakeLists.txt']
SKIPPED = ('tests/layers/', 'tools/rooms/')
ROOM_LIMIT = 40

INCLUDE = re.compile(r'^(\s*#\s*include\s*")([^"]+)(".*)$')
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


class Stop(Exception):
    pass


def git(*args, capture=True):
    result = subprocess.run(['git', *args], cwd=ROOT, text=True,
                            stdout=subprocess.PIPE if capture else None)
    if result.returncode != 0:
        raise Stop(f'git {" ".join(args)} failed')
    return result.stdout if capture else ''


def exists(path):
    return os.path.isfile(os.path.join(ROOT, path))


def read(path):
    with open(os.path.join(ROOT, path), encoding='utf-8', newline='') as handle:
        return handle.read()


def write(path, text):
    with open(os.path.join(ROOT, path), 'w', encoding='utf-8', newline='') as handle:
        handle.write(text)


# ---- the plan ---------------------------------------------------------------

def read_rooms():
    """Each layer's rooms, bottom to top, from cmake/KestruneLayers.cmake."""
    text = re.sub(r'#[^\n]*', '', read(LAYERS_CMAKE))
    rooms = {}
    for layer, body in re.findall(r'set\(\s*KESTRUNE_ROOMS_(\w+)\s+([^)]*)\)', text):
        rooms[layer] = [room for room in body.split() if room != '""']
    return rooms


def read_table(rooms):
    """{old path: new path} from the table, checked for what it names."""
    moves, problems = {}, []
    folder = None
    for number, raw in enumerate(read(TABLE).splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith('#'):
            continue
        section = re.fullmatch(r'\[([^\]]+)\]', line)
        if section:
            folder = section.group(1).rstrip('/')
            problems += check_folder(folder, rooms, number)
            continue
        if folder is None:
            problems.append(f'rooms.txt:{number}: {line} stands before any [folder]')
            continue
        if line in moves:
            problems.append(f'rooms.txt:{number}: {line} is named twice')
        moves[line] = f'{folder}/{os.path.basename(line)}'
    targets = Counter(moves.values())
    problems += [f'two files would become {path}' for path, count in targets.items() if count > 1]
    if problems:
        raise Stop('the table does not hold:\n  ' + '\n  '.join(problems))
    return moves


def check_folder(folder, rooms, number):
    parts = folder.split('/')
    if parts[0] == 'src' and len(parts) >= 2 and parts[1] in rooms:
        room = '/'.join(parts[2:]) or '.'
        if room not in rooms[parts[1]]:
            return [f'rooms.txt:{number}: {folder} is no room of KESTRUNE_ROOMS_{parts[1]}']
        return []
    if parts[0] == 'tests' and len(parts) >= 2 and parts[1] in LAYERS:
        room = '/'.join(parts[2:]) or '.'
        if room != '.' and room not in rooms.get(parts[1], []):
            return [f'rooms.txt:{number}: {folder} mirrors no room of KESTRUNE_ROOMS_{parts[1]}']
        return []
    return [f'rooms.txt:{number}: {folder} is not a folder of src/<layer> or tests/<layer>']


def watched_folders(rooms):
    """The folders whose every source the table must name."""
    folders = []
    for layer in LAYERS:
        if rooms.get(layer):
            folders += [f'src/{layer}', f'tests/{layer}']
    return folders + ['tests/base']


def sources_under(folder):
    found = []
    for top, dirs, files in os.walk(os.path.join(ROOT, folder)):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                found.append(os.path.relpath(os.path.join(top, name), ROOT))
    return found


def plan_moves(moves, rooms):
    """The moves still to make, after checking that the table and the tree agree."""
    to_move, missing = {}, []
    for old, new in moves.items():
        if old == new:
            if not exists(old):
                missing.append(old)
        elif exists(old):
            if exists(new):
                raise Stop(f'both {old} and {new} exist')
            to_move[old] = new
        elif not exists(new):
            missing.append(old)
    if missing:
        raise Stop('files the table names are gone (renamed or removed by a merge? '
                   'correct their rows):\n  ' + '\n  '.join(missing))
    named = set(moves) | set(moves.values())
    unnamed = [path for folder in watched_folders(rooms) for path in sources_under(folder)
               if path not in named]
    if unnamed:
        raise Stop('files the table does not name; add each under the [folder] of its room '
                   'in tools/rooms/rooms.txt:\n  ' + '\n  '.join(unnamed))
    return to_move


# ---- includes and mentions -----------------------------------------------------

def code_files():
    files = []
    for folder in CODE_FOLDERS:
        files += [path for path in sources_under(folder) if not path.startswith(SKIPPED)]
    return files


def text_files():
    files = [name for name in TEXT_FILES if exists(name)]
    for folder in TEXT_FOLDERS:
        for top, dirs, names in os.walk(os.path.join(ROOT, folder)):
            dirs.sort()
            for name in sorted(names):
                path = os.path.relpath(os.path.join(top, name), ROOT)
                if not path.startswith(SKIPPED) and is_text(path):
                    files.append(path)
    return files


def is_text(path):
    try:
        with open(os.path.join(ROOT, path), 'rb') as handle:
            head = handle.read(8192)
        head.decode('utf-8')
        return b'\0' not in head
    except (UnicodeDecodeError, OSError):
        return False


def resolve(includer, spelled, moves):
    """(how it was found, the file) for an include as the compiler finds it:
    beside the including file, then below src/ and tests/; an include of a
    path the table moves away is taken for that file even where it is gone."""
    beside = os.path.normpath(os.path.join(os.path.dirname(includer), spelled))
    for kind, path in (('beside', beside), ('src', f'src/{spelled}'), ('tests', f'tests/{spelled}')):
        if exists(path):
            return kind, path
    for kind, path in (('src', f'src/{spelled}'), ('tests', f'tests/{spelled}')):
        if path in moves:
            return kind, path
    return None, None


def spell(kind, spelled, includer, target):
    """How the moved includer names the moved target."""
    if kind == 'beside' and os.path.dirname(includer) == os.path.dirname(target):
        return os.path.basename(target) if '/' not in spelled else spelled
    for root in ('src', 'tests'):
        if target.startswith(root + '/') and (kind == root or kind == 'beside'):
            return target[len(root) + 1:]
    return os.path.relpath(target, os.path.dirname(includer))


def mention_pattern(paths, prefix):
    if not paths:
        return None
    names = '|'.join(re.escape(path) for path in sorted(paths, key=len, reverse=True))
    # Not inside a longer path, except after "}/" (a CMake variable's folder).
    return re.compile(r'(?:(?<![\w./-])|(?<=\}/))(' + prefix + r')(' + names + r')(?![\w])')


def rewrite(moves, to_move):
    """{new path of a file: its new text} for every file whose text changes."""
    everything = {old: new for old, new in moves.items() if old != new}
    src_moves = {old[4:]: new[4:] for old, new in everything.items() if old.startswith('src/')}
    test_moves = {old[6:]: new[6:] for old, new in everything.items() if old.startswith('tests/')}
    src_pattern = mention_pattern(src_moves, r'(?:src/)?')
    test_pattern = mention_pattern(test_moves, r'tests/')
    code = set(code_files())
    changed = {}
    for path in text_files():
        text = read(path)
        lines = text.splitlines(keepends=True)
        new_path = to_move.get(path, path)
        for index, line in enumerate(lines):
            match = INCLUDE.match(line)
            if match and path in code:
                kind, target = resolve(path, match.group(2), everything)
                if kind:
                    spelled = spell(kind, match.group(2), new_path, everything.get(target, target))
                    lines[index] = match.group(1) + spelled + match.group(3) + line[len(line.rstrip('\r\n')):]
                continue
            if ANY_INCLUDE.match(line) or '/' not in line:
                continue
            if src_pattern:
                line = src_pattern.sub(lambda m: m.group(1) + src_moves[m.group(2)], line)
            if test_pattern:
                line = test_pattern.sub(lambda m: m.group(1) + test_moves[m.group(2)], line)
            lines[index] = line
        new_text = ''.join(lines)
        if new_text != text:
            changed[new_path] = new_text
    return changed


# ---- the room order of the moved tree ---------------------------------------

def room_of(path, rooms):
    parts = path.split('/')
    if parts[0] != 'src' or len(parts) < 3 or not rooms.get(parts[1]):
        return None, None
    room = '/'.join(parts[2:-1]) or '.'
    return parts[1], room if room in rooms[parts[1]] else ''


def predict(moves, changed, rooms):
    """What the room check will say of the moved tree, before anything moves."""
    new_paths = {moves.get(path, path) for path in sources_under('src') + sources_under('tests')}
    old_of = {new: old for old, new in moves.items()}
    problems = []
    for path in sorted(new_paths):
        layer, room = room_of(path, rooms)
        if layer is None:
            continue
        if room == '':
            problems.append(f'{path}: in no room of {layer}')
            continue
        text = changed.get(path) or read(path if exists(path) else old_of[path])
        for line in text.splitlines():
            match = ANY_INCLUDE.match(line)
            if not match:
                continue
            target_layer, target_room = room_of('src/' + match.group(1), rooms)
            if target_layer == layer and target_room and \
                    rooms[layer].index(target_room) > rooms[layer].index(room):
                problems.append(f'{path}: room {room} includes {match.group(1)}, of the later room {target_room}')
    return new_paths, problems


def folder_counts(paths):
    counts = Counter(os.path.dirname(path) for path in paths)
    return sorted(counts.items())


# ---- README and the switch --------------------------------------------------

def layout_section(text):
    start = text.find('\n## Layout\n')
    if start < 0:
        return None
    end = text.find('\n## ', start + 1)
    return start + 1, (end + 1 if end >= 0 else len(text))


def replace_layout(changed):
    if not exists('README.md') or not os.path.isfile(LAYOUT):
        return 'README.md: no Layout draft to put in'
    with open(LAYOUT, encoding='utf-8') as handle:
        draft = handle.read()
    header, _, body = draft.partition('\n')
    wanted = re.search(r'sha256 ([0-9a-f]{64})', header)
    original = read('README.md')
    span = layout_section(original)
    if not span or not wanted:
        return 'README.md: no Layout section found; paste tools/rooms/layout.md by hand'
    current = original[span[0]:span[1]]
    if current == body:
        return 'README.md: the Layout section is the rooms\' already'
    if hashlib.sha256(current.encode()).hexdigest() != wanted.group(1):
        return ('README.md: its Layout section changed since tools/rooms/layout.md was drafted; '
                'its paths were updated, merge the tables of tools/rooms/layout.md by hand')
    text = changed.get('README.md', original)
    span = layout_section(text)
    changed['README.md'] = text[:span[0]] + body + text[span[1]:]
    return 'README.md: the Layout section now lists the rooms (tools/rooms/layout.md)'


def switch_room_check_on(changed):
    text = changed.get(LAYERS_CMAKE, read(LAYERS_CMAKE))
    switched = text.replace('set(KESTRUNE_CHECK_ROOMS OFF)', 'set(KESTRUNE_CHECK_ROOMS ON)')
    if switched != text:
        changed[LAYERS_CMAKE] = switched


# ---- the run ------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--dry-run', action='store_true', help='check and report, change nothing')
    options = parser.parse_args()

    dirty = git('status', '--porcelain', '--untracked-files=all')
    if dirty and not options.dry_run:
        raise Stop('the checkout has changes or untracked files; commit or stash them first:\n' + dirty)
    rooms = read_rooms()
    moves = read_table(rooms)
    to_move = plan_moves(moves, rooms)
    changed = rewrite(moves, to_move)
    new_paths, problems = predict(moves, changed, rooms)
    if problems:
        raise Stop('the moved tree would break the room order; place these files otherwise:\n  '
                   + '\n  '.join(problems))
    readme = replace_layout(changed)
    switch_room_check_on(changed)

    for folder, count in folder_counts(new_paths):
        mark = '   over the limit' if count > ROOM_LIMIT else ''
        print(f'{count:4} {folder}{mark}')
    print(f'{len(to_move)} files to move, {len(changed)} files to rewrite')
    print(readme)
    if options.dry_run:
        return 0
    if not to_move and not changed:
        print('nothing to do: every file stands in its room')
        return 0

    by_folder = defaultdict(list)
    for old, new in sorted(to_move.items()):
        by_folder[os.path.dirname(new)].append(old)
    for folder, olds in sorted(by_folder.items()):
        os.makedirs(os.path.join(ROOT, folder), exist_ok=True)
        git('mv', '--', *olds, folder + '/')
    for path, text in sorted(changed.items()):
        write(path, text)
    for old in to_move:
        folder = os.path.dirname(os.path.join(ROOT, old))
        while folder != ROOT and os.path.isdir(folder) and not os.listdir(folder):
            os.rmdir(folder)
            folder = os.path.dirname(folder)
    git('add', '--all', '--', *sorted({path.split('/')[0] for path in changed} | {'src', 'tests'}))

    check = subprocess.run(['cmake', '-DLAYER_ROOT=src', '-P', 'cmake/check_layers.cmake'], cwd=ROOT)
    if check.returncode != 0:
        print('the layer and room check fails on the moved tree (see above)', file=sys.stderr)
        return 1
    print('moved and staged; commit with: git commit -m "Move the sources and tests into their rooms"')
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main())
    except Stop as stop:
        print(f'move.py: {stop}', file=sys.stderr)
        sys.exit(1)
