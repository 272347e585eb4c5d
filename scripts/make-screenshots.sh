#!/bin/sh
# Records the README's screenshots with loader-record from the built run
# folder: the setup form (Sound Blaster Pro at 486dx), the speaking face, a
# finished page, the end screen.
set -eu
cd "$(dirname "$0")/.."
[ -x build/dist/loader-record ] || scripts/setup.sh
out=docs/images
build/dist/loader-record --keys "RIGHT@1,TAB@1.5,RIGHT@2,RIGHT@2.1,RIGHT@2.2,F10@3,ESC@30+3,ENTER@45" \
    --shot 2.5:$out/recorded_form.png \
    --shot 5:$out/recorded_face.png \
    --shot 15.5:$out/recorded_show.png \
    --shot 40:$out/recorded_end.png
echo "wrote $out/recorded_{form,face,show,end}.png"
