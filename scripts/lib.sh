# shellcheck shell=sh
# Shared by the scripts of this tree; each sources it:
#   . "$(dirname "$0")/lib.sh"
# It sets LOADER_JOBS and offers loader_install and quoted.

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
