#!/usr/bin/env python3
"""Runs the vendor guide's commands as a reader would: every code block marked

    <!-- guide: run -->

in the pages below, in page order, in one bash shell (a block's variables and functions stay for
the next, as in the reader's terminal), in a scratch copy of the source folder. A block fails the
run when a command in it fails. A marker may also name lines its output must hold:

    <!-- guide: run, the output holds:              (checked once)
    <!-- guide: run, again until the output holds:  (run again, as the page says to ask again)
    <line>
    -->

where each line stands for a whole line of the output, "…" for any text within it.

Only the substitutions in SUBSTITUTIONS change what the pages say, each for the reason given
there; each must still match somewhere, so one the pages no longer need fails the run too.

    run-guide.py <source folder> <build folder, already built>
"""
import os
import pathlib
import re
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile

PAGES = ['docs/vendor-road.md', 'docs/update-service.md']
MARKER = re.compile(r'<!-- guide: run(?P<how>, (?P<again>again until )?the output holds:)?'
                    r'(?P<holds>.*?)-->\s*\n```sh\n(?P<code>.*?)\n```', re.S)
TRIES = 30

# (what the page says, what the test runs instead, why)
SUBSTITUTIONS = [
    ('sudo ', '',
     'the test runs as the user CTest runs as; every folder it writes is its own'),
    ('apt-get install -y ', 'dpkg-query -W ',
     'no network here: each package the page names must already be installed'),
    ('minisign -G ', 'minisign -G -W ',
     'nobody is there to type the secret key\'s password'),
    ('srv=/srv/updates', 'srv="$GUIDE_SCRATCH/srv"',
     'the service\'s folder inside the scratch folder, not the machine\'s /srv'),
    ('8080', '$GUIDE_PORT',
     'a free port: other tests run beside this one'),
    ('cmake --build build-release', ': the shipped programs are built already in "$GUIDE_BUILD"',
     'a second build of the whole updater would take CI most of its time'),
    ('cmake --install build-release', 'cmake --install "$GUIDE_BUILD"',
     'the shipped folder comes from the build CTest tests'),
    ('sleep 2; cat dist/acme-notes/version',
     'for i in $(seq 120); do grep -qx 1.1.0 dist/acme-notes/version && break; sleep 1; done; '
     'cat dist/acme-notes/version',
     'a loaded CI machine may take longer than two seconds to install'),
]


def blocks(source):
    for page in PAGES:
        text = (source / page).read_text(encoding='utf-8')
        for match in MARKER.finditer(text):
            line = text.count('\n', 0, match.start()) + 1
            holds = [h for h in match.group('holds').split('\n') if h.strip()]
            yield {'where': f'{page}:{line}', 'code': match.group('code'),
                   'holds': holds if match.group('how') else [],
                   'again': bool(match.group('again'))}


def substituted(all_blocks):
    used = set()
    for block in all_blocks:
        code = block['code']
        for said, instead, _ in SUBSTITUTIONS:
            if said in code:
                used.add(said)
                code = code.replace(said, instead)
        block['code'] = code
    unused = [said for said, _, _ in SUBSTITUTIONS if said not in used]
    if unused:
        sys.exit('run-guide: no marked block says ' + ', '.join(repr(u) for u in unused)
                 + ' any more: drop that substitution')
    return all_blocks


def brought(code):
    """What the page says the reader brings for a block: each version's package and its notes."""
    lines = []
    for version in re.findall(r'"file:Setup\.exe version:([0-9.]+)"', code):
        lines.append(f'mkdir -p dist && echo "Acme Notes {version} setup" >dist/Setup.exe')
    for notes in re.findall(r'--notes en=(\S+)', code):
        lines.append(f'[ -f {notes} ] || echo "What is new." >{notes}')
    return lines


def pattern(hold):
    return '.*'.join(re.escape(part) for part in hold.strip().split('…'))


def script(all_blocks, out):
    lines = ['set -eo pipefail', 'guide_block=', 'guide_output=',
             'trap \'[ $? = 0 ] || { echo "run-guide: FAILED in the block at $guide_block:"; '
             'cat "$guide_output"; }\' EXIT']
    for number, block in enumerate(all_blocks, 1):
        output = f'{out}/{number}.out'
        lines += brought(block['code'])
        lines += [f'guide_block={shlex.quote(block["where"])}', f'guide_output={output}',
                  f'echo "run-guide: {block["where"]}"']
        run = ['{', block['code'], '} >' + output + ' 2>&1']
        checks = ' && '.join(f'grep -qxP -- {shlex.quote(pattern(h))} {output}'
                             for h in block['holds'])
        if block['again']:
            lines += [f'for guide_try in $(seq {TRIES}); do'] + run + [
                f'if {checks}; then break; fi',
                f'if [ $guide_try = {TRIES} ]; then echo "run-guide: the output does not hold '
                f'what the page says, after {TRIES} tries"; false; fi',
                'sleep 1', 'done']
        else:
            lines += run
            if checks:
                lines += [f'{checks} || {{ echo "run-guide: the output does not hold what the page '
                          'says"; false; }']
    return '\n'.join(lines) + '\n'


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def stop_everything(scratch):
    conf = scratch / 'srv' / 'nginx.conf'
    if (scratch / 'srv' / 'run' / 'nginx.pid').exists():
        subprocess.run(['nginx', '-c', str(conf), '-s', 'stop'], check=False,
                       stderr=subprocess.DEVNULL)
    for pid in os.listdir('/proc'):
        try:
            exe = os.readlink(f'/proc/{pid}/exe')
        except OSError:
            continue
        if exe.startswith(str(scratch) + '/'):
            try:
                os.kill(int(pid), 9)
            except OSError:
                pass


def main():
    source = pathlib.Path(sys.argv[1]).resolve()
    build = pathlib.Path(sys.argv[2]).resolve()
    all_blocks = substituted(list(blocks(source)))
    scratch = pathlib.Path(tempfile.mkdtemp(prefix='guide.'))
    # nginx's workers, started by root, run as another user and read the releases folder.
    scratch.chmod(0o755)
    work = scratch / 'src'
    shutil.copytree(source, work, symlinks=True,
                    ignore=lambda folder, names: [n for n in names if folder == str(source) and (
                        n.startswith('build') or n in ('.git', 'out'))])
    for folder in ('home', 'tmp', 'out'):
        (scratch / folder).mkdir()
    env = {key: value for key, value in os.environ.items() if not key.startswith('XDG_')}
    env.update(HOME=str(scratch / 'home'), TMPDIR=str(scratch / 'tmp'), GUIDE_SCRATCH=str(scratch),
               GUIDE_BUILD=str(build), GUIDE_PORT=str(free_port()),
               # The updater shows no dialog on this road; it needs no display.
               QT_QPA_PLATFORM='offscreen')
    (scratch / 'guide.sh').write_text(script(all_blocks, scratch / 'out'))
    try:
        result = subprocess.run(['bash', str(scratch / 'guide.sh')], cwd=work, env=env)
    finally:
        stop_everything(scratch)
    if result.returncode != 0 or os.environ.get('GUIDE_KEEP'):
        print(f'run-guide: the run is kept in {scratch}')
        return result.returncode and 1
    shutil.rmtree(scratch)
    print(f'run-guide: all {len(all_blocks)} blocks ran as written')
    return 0


if __name__ == '__main__':
    sys.exit(main())
