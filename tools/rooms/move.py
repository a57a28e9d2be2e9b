#!/usr/bin/env python3
"""Moves the sources and their tests into the rooms tools/rooms/rooms.txt
gives them.

    python3 tools/rooms/move.py [--dry-run]

Run it on a clean checkout (it refuses a tree with changes or untracked
files). It

  - stops, listing them, at source files of the layers with rooms (and at
    test files of their tests) that the table does not name, each with the
    room its name and includes suggest, at files it names that are gone
    (but for rows marked "?", files a branch still to be merged adds), and
    at a plan that would break the room order of cmake/KestruneLayers.cmake;
  - moves every file with `git mv`, so its history follows it;
  - rewrites every #include "..." of a moved file in src/, tests/, bench/,
    fuzz/ and tools/, and every other mention of a moved file's path (CMake
    lists, comments, README.md);
  - puts tools/rooms/layout.md in place of README.md's Layout section,
    carrying over what the section gained since tools/rooms/layout_base.md
    (the section the draft was written against) by a three-way merge, and
    names the source paths README.md still quotes that the moved tree lacks;
  - turns the room check on (KESTRUNE_CHECK_ROOMS) and runs it.

Everything it changed is staged; commit it. Run again on the moved tree it
changes nothing, or only what a later merge brought in under an old path.
"""

import argparse
import fnmatch
import os
import tempfile
import re
import subprocess
import sys
from collections import Counter, defaultdict

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TABLE = os.path.join(HERE, 'rooms.txt')
LAYOUT = os.path.join(HERE, 'layout.md')
LAYOUT_BASE = os.path.join(HERE, 'layout_base.md')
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
    moves, awaited, problems = {}, set(), []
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
        if line.startswith('?'):
            line = line[1:].strip()
            awaited.add(line)
        if line in moves:
            problems.append(f'rooms.txt:{number}: {line} is named twice')
        moves[line] = f'{folder}/{os.path.basename(line)}'
    targets = Counter(moves.values())
    problems += [f'two files would become {path}' for path, count in targets.items() if count > 1]
    if problems:
        raise Stop('the table does not hold:\n  ' + '\n  '.join(problems))
    # A row marked "?" places a file that a branch still to be merged adds:
    # it counts once the file is there, before or after its move.
    for path in awaited:
        if not exists(path) and not exists(moves[path]):
            del moves[path]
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
                   'in tools/rooms/rooms.txt. By their names and includes they belong here '
                   '(check each, then copy the rows under their sections):\n'
                   + suggestions(unnamed, moves, rooms))
    return to_move


# ---- where an unnamed file most likely belongs ----------------------------------

def name_words(path):
    stem = os.path.splitext(os.path.basename(path))[0]
    if stem.startswith('test_'):
        stem = stem[len('test_'):]
    return stem.split('_')


def shared_start(one, other):
    count = 0
    for left, right in zip(one, other):
        if left != right:
            break
        count += 1
    return count


def test_folder_of(source_folder):
    """The tests' folder that mirrors a source folder (src/base has no rooms)."""
    parts = source_folder.split('/')
    return '/'.join(['tests'] + parts[1:]) if parts[0] == 'src' else source_folder


def likeliest_folder(path, candidates):
    """(folder, the file it is like) of the candidate whose name shares the
    longest start with the file's, the folder most of those share on a tie."""
    words = name_words(path)
    scored = [(shared_start(words, name_words(other)), folder, other) for other, folder in candidates]
    best = max((score for score, _, _ in scored), default=0)
    if best == 0:
        return None, None
    tied = [(folder, other) for score, folder, other in scored if score == best]
    folder = Counter(folder for folder, _ in tied).most_common(1)[0][0]
    return folder, next(other for tied_folder, other in tied if tied_folder == folder)


def included_sources(path):
    """The program's headers a file includes, as src/ paths."""
    found = []
    for line in read(path).splitlines():
        match = ANY_INCLUDE.match(line)
        if match and match.group(1).split('/')[0] in LAYERS:
            found.append('src/' + match.group(1))
    return found


def suggest(path, moves, rooms):
    """(folder, why) for a file the table does not name."""
    folder_of = {old: os.path.dirname(new) for old, new in moves.items()}
    folder_of.update({new: os.path.dirname(new) for new in moves.values()})
    here = os.path.dirname(path)
    siblings = [(other, folder) for other, folder in folder_of.items() if os.path.dirname(other) == here]
    if path.startswith('tests/'):
        headers = [(source, test_folder_of(folder_of.get(source, os.path.dirname(source))))
                   for source in included_sources(path)]
        folder, like = likeliest_folder(path, headers + siblings)
        if folder:
            return folder, f'like {os.path.basename(like)}'
        if headers:
            return headers[0][1], f'tests {os.path.basename(headers[0][0])}, its first include'
        return here, 'no file alike'
    folder, like = likeliest_folder(path, siblings)
    if not folder:
        folder, like = here, None
    why = f'like {os.path.basename(like)}' if like else 'no file alike'
    # Not below a room of its layer that it includes.
    layer = path.split('/')[1]
    order = rooms.get(layer, [])
    own = '/'.join(folder.split('/')[2:]) or '.'
    for header in included_sources(path):
        target = folder_of.get(header, os.path.dirname(header))
        room = '/'.join(target.split('/')[2:]) or '.'
        if header.split('/')[1] == layer and room in order and own in order and \
                order.index(room) > order.index(own):
            folder, own, why = target, room, f'raised to the room of {os.path.basename(header)}, which it includes'
    return folder, why


def suggestions(unnamed, moves, rooms):
    by_folder = defaultdict(list)
    for path in unnamed:
        folder, why = suggest(path, moves, rooms)
        by_folder[folder].append((path, why))
    lines = []
    for folder in sorted(by_folder):
        lines.append(f'\n[{folder}]')
        width = max(len(path) for path, _ in by_folder[folder])
        lines += [f'{path:{width}}   # {why}' for path, why in by_folder[folder]]
    return '\n'.join(lines)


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


GLOB_MENTION = re.compile(r'(?<![\w./-])((?:src/|tests/)?(?:' + '|'.join(LAYERS) + r')/[\w/.-]*\*[\w.*-]*)')


def mention_rewriter(moves):
    """A call that gives a line of text with every mention of a moved file's
    path, and every file pattern ("core/target_sync_*.cpp") whose files all
    moved to one folder, spelled as after the moves."""
    everything = {old: new for old, new in moves.items() if old != new}
    src_moves = {old[4:]: new[4:] for old, new in everything.items() if old.startswith('src/')}
    test_moves = {old[6:]: new[6:] for old, new in everything.items() if old.startswith('tests/')}
    src_pattern = mention_pattern(src_moves, r'(?:src/)?')
    test_pattern = mention_pattern(test_moves, r'tests/')

    def moved_glob(match):
        spelled = match.group(1)
        full = spelled if spelled.startswith(('src/', 'tests/')) else 'src/' + spelled
        hits = [old for old in everything if fnmatch.fnmatchcase(old, full)]
        folders = {os.path.dirname(everything[old]) for old in hits}
        if not hits or len(folders) != 1 or os.path.dirname(full) != os.path.dirname(hits[0]):
            return spelled
        moved = folders.pop() + '/' + os.path.basename(full)
        return moved if spelled.startswith(('src/', 'tests/')) else moved[len('src/'):]

    def rewrite_line(line):
        if '/' not in line:
            return line
        if src_pattern:
            line = src_pattern.sub(lambda m: m.group(1) + src_moves[m.group(2)], line)
        if test_pattern:
            line = test_pattern.sub(lambda m: m.group(1) + test_moves[m.group(2)], line)
        return GLOB_MENTION.sub(moved_glob, line) if '*' in line else line
    return rewrite_line


def rewrite(moves, to_move):
    """{new path of a file: its new text} for every file whose text changes."""
    everything = {old: new for old, new in moves.items() if old != new}
    rewrite_line = mention_rewriter(moves)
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
            if ANY_INCLUDE.match(line):
                continue
            lines[index] = rewrite_line(line)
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


def read_text(path):
    with open(path, encoding='utf-8', newline='') as handle:
        return handle.read()


def merge_three(ours, base, theirs):
    """(merged text, conflicts) of what changed from base to ours and to theirs."""
    with tempfile.TemporaryDirectory() as folder:
        names = []
        for name, text in (('layout.md', ours), ('layout_base.md', base), ('README.md', theirs)):
            names.append(os.path.join(folder, name))
            with open(names[-1], 'w', encoding='utf-8', newline='') as handle:
                handle.write(text)
        result = subprocess.run(['git', 'merge-file', '-p', *names], text=True,
                                stdout=subprocess.PIPE)
    if result.returncode < 0 or result.returncode > 127:
        raise Stop('git merge-file failed on the Layout section')
    return result.stdout, result.returncode


def replace_layout(changed, moves):
    """Puts tools/rooms/layout.md in place of README.md's Layout section,
    carrying over what the section gained since layout_base.md; returns
    (what it did, whether conflicts are left to resolve)."""
    if not exists('README.md') or not os.path.isfile(LAYOUT) or not os.path.isfile(LAYOUT_BASE):
        return 'README.md: no Layout draft to put in', False
    body = read_text(LAYOUT).partition('\n')[2]
    text = changed.get('README.md', read('README.md'))
    span = layout_section(text)
    if not span:
        return 'README.md: no Layout section found; paste tools/rooms/layout.md by hand', False
    current = text[span[0]:span[1]]
    if current == body:
        return 'README.md: the Layout section is the rooms\' already', False
    rewrite_line = mention_rewriter(moves)
    base = ''.join(rewrite_line(line) for line in read_text(LAYOUT_BASE).splitlines(keepends=True))
    merged, conflicts = merge_three(body, base, current)
    changed['README.md'] = text[:span[0]] + merged + text[span[1]:]
    if conflicts:
        return (f'README.md: {conflicts} change(s) to the Layout section since '
                'tools/rooms/layout_base.md clash with the rooms\' tables; resolve the '
                '<<<<<<< marks in README.md, then git add it', True)
    carried = ' (with what it gained since tools/rooms/layout_base.md)' if current != base else ''
    return f'README.md: the Layout section now lists the rooms{carried}', False


def stale_mentions(text, paths):
    """The `quoted` paths of sources in a text that name no file of paths."""
    folders = {os.path.dirname(path) for path in paths}
    folders |= {os.path.dirname(folder) for folder in folders}
    stale = []
    for spelled in re.findall(r'`([^`\s]+)`', text):
        name = spelled.rstrip('/')
        full = name if name.startswith(('src/', 'tests/')) else 'src/' + name
        if full.split('/')[1] not in LAYERS or full.count('/') < 2:
            continue
        if '*' in name:
            found = any(fnmatch.fnmatchcase(path, full) for path in paths)
        elif name.endswith(SOURCE_ENDINGS):
            found = full in paths
        elif spelled.endswith('/'):
            found = full in folders
        else:
            continue
        if not found and spelled not in stale:
            stale.append(spelled)
    return stale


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
    readme, clashes = replace_layout(changed, moves)
    switch_room_check_on(changed)
    stale = stale_mentions(changed.get('README.md', read('README.md')), new_paths)

    for folder, count in folder_counts(new_paths):
        mark = '   over the limit' if count > ROOM_LIMIT else ''
        print(f'{count:4} {folder}{mark}')
    print(f'{len(to_move)} files to move, {len(changed)} files to rewrite')
    print(readme)
    if stale:
        print('README.md names source paths that the moved tree does not have; correct them:\n  '
              + '\n  '.join(stale))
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
    if clashes:
        print('moved and staged, but README.md needs its Layout section mended (see above) '
              'before the commit', file=sys.stderr)
        return 1
    print('moved and staged; commit with: git commit -m "Move the sources and tests into their rooms"')
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main())
    except Stop as stop:
        print(f'move.py: {stop}', file=sys.stderr)
        sys.exit(1)
