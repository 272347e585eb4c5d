# shellcheck shell=sh
# Shared by the scripts of this tree; each sources it:
#   . "$(dirname "$0")/lib.sh"
# It sets LOADER_JOBS and offers loader_install, loader_voice,
# loader_board_packages and quoted.

# LOADER_JOBS: how many jobs the builds and the test runs take at once; by
# default as many as this process has processors. JOBS is its older name,
# still read for now.
if [ -z "${LOADER_JOBS:-}" ] && [ -n "${JOBS:-}" ]; then
    echo "note: JOBS is now called LOADER_JOBS" >&2
    LOADER_JOBS=$JOBS
fi
LOADER_JOBS=${LOADER_JOBS:-$(nproc 2>/dev/null || echo 2)}
case $LOADER_JOBS in
    '' | *[!0-9]* | 0*)
        echo "LOADER_JOBS must be a whole number of jobs above 0, not '$LOADER_JOBS'" >&2
        exit 2
        ;;
esac
export LOADER_JOBS

# loader_install PACKAGE...: installs the Debian packages not yet installed
# (apt-get update first), with sudo when not root; does nothing when all are.
loader_install() {
    missing=""
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -n "$missing" ] || return 0
    echo "Installing:$missing"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
    # shellcheck disable=SC2086
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
}

# loader_voice: the voice that speaks a board's speech.txt
# (assets/sound/make_speech.sh), as LOADER_VOICE names it: festival (the
# default: festival's HTS voice cmu_us_slt_arctic_hts) or espeak-ng. The
# scripts that build a board export it, so the voice is the one named
# whatever else the machine has.
loader_voice() {
    case ${LOADER_VOICE:-festival} in
        festival | espeak-ng) printf '%s\n' "${LOADER_VOICE:-festival}" ;;
        *)
            echo "LOADER_VOICE is festival or espeak-ng, not $(quoted "$LOADER_VOICE")" >&2
            return 2 ;;
    esac
}

# loader_board_packages DIR: the Debian packages that making the board in
# the folder DIR needs beyond the build's own, one a line: for a voice given
# as speech.txt, the voice loader_voice names and sox.
loader_board_packages() {
    [ -f "$1/speech.txt" ] || return 0
    voice=$(loader_voice) || return
    case $voice in
        festival) printf '%s\n' festival festvox-us-slt-hts sox ;;
        espeak-ng) printf '%s\n' espeak-ng sox ;;
    esac
}

# quoted WORD: WORD as the shell reads it back, for a command printed for the
# user to copy: as it is when plain, else in single quotes.
quoted() {
    case $1 in
        '' | *[!A-Za-z0-9_./+,:@%=-]*)
            # The dot keeps line breaks at the end from $(...), which drops them.
            quoted_word=$(printf '%s.' "$1" | sed "s/'/'\\\\''/g")
            printf "'%s'" "${quoted_word%.}" ;;
        *) printf '%s' "$1" ;;
    esac
}
