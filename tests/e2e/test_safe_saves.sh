#!/usr/bin/env bash
# Saves of the real binary that must write only where the user chose and change nothing but
# the content, as the superuser and as an unprivileged user (uids without an account, through
# setpriv, so no user is added to the system): a file swapped for a link in a sticky folder
# after the open, the dangling-link variant, an ACL and an extended attribute, a second hard
# link, a writable file in a read-only folder, a 250-byte name, a file-size limit during the
# save, and a file name made of markup in an error box. Each is checked on disk.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
quillet=$(realpath "$1")

victim=4242   # an unprivileged user of the editor
attacker=4243 # another local user
chmod 0755 "$E2E_TMP"

# home_of UID: a home folder of that user's own, with its settings, cache and runtime folders.
home_of() {
    local home="$E2E_TMP/home-$1"
    if [[ ! -d "$home" ]]; then
        mkdir -p "$home/config" "$home/cache" "$home/runtime"
        chmod 0700 "$home/runtime"
        [[ "$1" == 0 ]] || chown -R "$1:$1" "$home"
    fi
    echo "$home"
}

# as UID COMMAND...: runs a command as that user (0: as the superuser), with its own home, in
# place of the calling shell: call it in a subshell.
as() {
    local uid=$1 home
    shift
    home=$(home_of "$uid")
    local env=(env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
        XDG_RUNTIME_DIR="$home/runtime")
    if [[ "$uid" == 0 ]]; then
        exec "${env[@]}" "$@"
    else
        exec setpriv --reuid="$uid" --regid="$uid" --clear-groups "${env[@]}" "$@"
    fi
}

# open_editor UID FILE [PRLIMIT...]: starts the editor as UID on FILE; sets PID and WIN.
open_editor() {
    local uid=$1 file=$2
    shift 2
    # The process started is the editor itself (every step execs the next), so PID is its id.
    (as "$uid" "$@" "$quillet" "$file") &
    PID=$!
    E2E_PIDS+=($PID)
    WIN=$(wait_window "$(basename "$file")") || fail "no window for $file"
    activate "$WIN"
}

# save_expecting_error: Ctrl+S in the editor, then the error box must come up; Return closes it.
save_expecting_error() {
    local what=$1 box
    keys ctrl+s
    box=$(wait_window "Quillet" 10) || fail "$what: no error box"
    activate "$box"
    keys Return
    sleep 0.3
    # Back in the window, the editor may see that the file changed under it and offer to
    # read it again: No keeps the editor's text.
    xdotool windowactivate "$WIN" 2>/dev/null || true
    if confirm=$(wait_window "Confirm" 2); then
        activate "$confirm"
        keys alt+n
        sleep 0.3
    fi
    activate "$WIN"
}

save() {
    keys ctrl+s
    sleep 0.8
}

finish() {
    activate "$WIN"
    close_without_saving "$PID"
    wait_exit "$PID" || fail "$1: the editor did not end"
}

# save_path CASE INODE FILE: says which way the save went: the same inode is the in-place write.
save_path() {
    if [[ "$(stat -c %i "$3")" == "$2" ]]; then
        echo "NOTE: $1: saved in place"
    else
        echo "NOTE: $1: saved by replacement"
    fi
}

# wait_content FILE TEXT: waits until FILE holds exactly TEXT.
wait_content() {
    local i
    for i in $(seq 1 50); do
        [[ "$(cat "$1" 2>/dev/null)" == "$2" ]] && return 0
        sleep 0.1
    done
    echo "--- $1: $(cat "$1" 2>/dev/null | head -c 200)" >&2
    return 1
}

start_x
shared="$E2E_TMP/shared"
mkdir -m 1777 "$shared"

# 1. The link swapped in a sticky folder after the open, and its dangling variant: nothing is
# written through the other user's link, and the save says "Cannot create file".
for uid in 0 "$victim"; do
    home=$(home_of "$uid")
    printf 'secret\n' >"$home/secret.txt"
    chown "$uid:$uid" "$home/secret.txt"
    for variant in swapped dangling; do
        rm -f "$shared/notes.txt" "$home/made.txt"
        (as "$attacker" sh -c "printf 'shared notes' >'$shared/notes.txt'; chmod 0666 '$shared/notes.txt'")
        open_editor "$uid" "$shared/notes.txt"
        type_text "mine "
        if [[ $variant == swapped ]]; then
            (as "$attacker" sh -c "rm '$shared/notes.txt'; ln -s '$home/secret.txt' '$shared/notes.txt'")
        else
            (as "$attacker" sh -c "rm '$shared/notes.txt'; ln -s '$home/made.txt' '$shared/notes.txt'")
        fi
        save_expecting_error "uid $uid, $variant link"
        [[ "$(cat "$home/secret.txt")" == secret ]] || fail "uid $uid: the save wrote through the $variant link"
        [[ ! -e "$home/made.txt" ]] || fail "uid $uid: the save made a file through the dangling link"
        [[ -L "$shared/notes.txt" ]] || fail "uid $uid: the link was replaced"
        finish "uid $uid, $variant link"
    done
done

# 2. An ACL and an extended attribute kept, by the superuser and by the file's owner.
for uid in 0 "$victim"; do
    dir="$E2E_TMP/acl-$uid"
    mkdir "$dir"
    printf 'with rights' >"$dir/acl.txt"
    chown -R "$uid:$uid" "$dir"
    setfacl -m u:1234:rw,g::---,m::rw "$dir/acl.txt"
    setfattr -n user.note -v kept "$dir/acl.txt"
    acl_before=$(getfacl -cp "$dir/acl.txt")
    mode_before=$(stat -c '%a %u %g' "$dir/acl.txt")
    inode_before=$(stat -c %i "$dir/acl.txt")
    open_editor "$uid" "$dir/acl.txt"
    type_text "new "
    save
    wait_content "$dir/acl.txt" "new with rights" || fail "uid $uid: the ACL file was not saved"
    [[ "$(getfacl -cp "$dir/acl.txt")" == "$acl_before" ]] || fail "uid $uid: the ACL changed: $(getfacl -cp "$dir/acl.txt")"
    [[ "$(getfattr --absolute-names --only-values -n user.note "$dir/acl.txt")" == kept ]] || fail "uid $uid: the attribute was dropped"
    [[ "$(stat -c '%a %u %g' "$dir/acl.txt")" == "$mode_before" ]] || fail "uid $uid: mode or owner changed"
    save_path "uid $uid, ACL and attribute" "$inode_before" "$dir/acl.txt"
    finish "uid $uid, ACL"
done

# 3. A second hard link sees the new text; a writable file in a read-only folder is saved;
# a 250-byte name is saved.
for uid in 0 "$victim"; do
    dir="$E2E_TMP/links-$uid"
    mkdir "$dir"
    printf 'linked' >"$dir/one.txt"
    ln "$dir/one.txt" "$dir/two.txt"
    long=$(printf 'n%.0s' $(seq 1 246)).txt
    printf 'long' >"$dir/$long"
    mkdir "$dir/ro"
    printf 'fixed folder' >"$dir/ro/file.txt"
    chown -R "$uid:$uid" "$dir"
    chmod 0555 "$dir/ro"
    for name in one.txt "$long" ro/file.txt; do
        before=$(cat "$dir/$name")
        inode_before=$(stat -c %i "$dir/$name")
        open_editor "$uid" "$dir/$name"
        type_text "x "
        save
        wait_content "$dir/$name" "x $before" || fail "uid $uid: $name was not saved"
        save_path "uid $uid, ${name:0:20}" "$inode_before" "$dir/$name"
        finish "uid $uid, $name"
    done
    [[ "$(cat "$dir/two.txt")" == "x linked" ]] || fail "uid $uid: the other hard link kept the old text"
    [[ "$(stat -c %h "$dir/one.txt")" == 2 ]] || fail "uid $uid: the hard link was split"
    [[ "$(ls -A "$dir/ro")" == file.txt ]] || fail "uid $uid: something was left in the read-only folder"
done

# 4. A file-size limit during the save: the error box, the editor alive, the old file intact;
# once the limit is lifted, the save works.
dir="$E2E_TMP/limit"
mkdir "$dir"
head -c 4000 /dev/zero | tr '\0' 'o' >"$dir/big.txt"
cp "$dir/big.txt" "$dir/old.txt"
open_editor 0 "$dir/big.txt" prlimit --fsize=4096:unlimited
xdotool type --delay 5 "$(printf 'y%.0s' $(seq 1 150))"
save_expecting_error "file-size limit"
kill -0 "$PID" 2>/dev/null || fail "the editor ended under the file-size limit"
cmp -s "$dir/big.txt" "$dir/old.txt" || fail "the file changed under the file-size limit"
inode_before=$(stat -c %i "$dir/big.txt")
[[ "$(ls -A "$dir")" == "$(printf 'big.txt\nold.txt')" ]] || fail "a save under the limit left: $(ls -A "$dir")"
prlimit --pid "$PID" --fsize=unlimited
save
for i in $(seq 1 50); do [[ $(stat -c %s "$dir/big.txt") == 4150 ]] && break; sleep 0.1; done
[[ $(stat -c %s "$dir/big.txt") == 4150 ]] || fail "the save after the limit was lifted did not write ($(stat -c %s "$dir/big.txt") bytes; limit: $(prlimit --pid "$PID" --fsize --noheadings))"
save_path "after the file-size limit" "$inode_before" "$dir/big.txt"
finish "file-size limit"

# 5. A file name made of markup in the error box: shown as text. Read as markup, it would make
# Qt load the picture "p", a pipe no one writes to, and the box would never come up.
dir="$E2E_TMP/markup"
mkdir -p "$dir/<img src=p>"
mkfifo "$dir/p"
cd "$dir"
"$quillet" "<img src=p>" &
PID=$!
E2E_PIDS+=($PID)
box=$(wait_window "Quillet" 10) || fail "the error box for a markup name did not come up"
activate "$box"
keys Return
WIN=$(wait_window "Quillet v1.0") || fail "no main window after the markup error box"
finish "markup name"
cd "$E2E_TMP"

echo "PASS"
