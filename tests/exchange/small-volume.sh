#!/bin/sh
# small-volume.sh mount|umount FOLDER...
# Puts a 2 MB file system on each folder for the full-disk tests, and takes it away again. Where the
# machine does not let us mount (not root, no tmpfs), the folders stay ordinary folders and the tests
# that need a small volume say that they skip. Always succeeds, so that the tests themselves run.
action=$1
shift
for dir in "$@"; do
  case $action in
  mount)
    # A run that was killed may have left its volume behind.
    umount "$dir" 2>/dev/null
    mkdir -p "$dir"
    mount -t tmpfs -o size=2m,mode=1777 tintgate-small "$dir" 2>/dev/null ||
      echo "small-volume.sh: cannot mount a small volume on $dir; the full-disk tests skip"
    ;;
  umount)
    umount "$dir" 2>/dev/null
    rm -rf "$dir"
    ;;
  esac
done
exit 0
