# Sourced by the tests' shell scripts that build a copy of the source.

# step WHAT COMMAND...: runs a step with its output kept in the file that
# `log` names, shown when it fails.
step() {
    what=$1
    shift
    if ! "$@" >"$log" 2>&1; then
        tail -n 20 "$log" >&2
        echo "cannot $what" >&2
        exit 1
    fi
}

# copy_source SOURCE_DIR DEST_DIR: everything but the history and any build
# folder (one with a CMakeCache.txt), wherever it is.
copy_source() {
    tar -C "$1" --exclude=./.git --exclude-tag-all=CMakeCache.txt -cf - . | tar -C "$2" -xf -
}

# release_name FOLDER: the name of the one release zip in FOLDER, less its
# .zip, so that no test assumes how a release is named.
release_name() {
    set -- "$1"/*.zip
    if [ $# -ne 1 ] || [ ! -f "$1" ]; then
        echo "not one zip: $*" >&2
        return 1
    fi
    file=${1##*/}
    printf '%s\n' "${file%.zip}"
}
