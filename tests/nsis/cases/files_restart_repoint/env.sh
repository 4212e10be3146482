# Shared by the case's scripts: the folders on the prefix's own C: drive, so
# that the folder the plug-in makes on the volume's root lands in the prefix.
c="$WINEPREFIX/drive_c"
user_dir="$c/zh_repoint"
protected_dir="$c/protected"
