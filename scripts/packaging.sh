# SPDX-License-Identifier: MIT
# Sourced by scripts/package and scripts/test-reproducible: the release
# tarball, the Debian packages built from it, and the portable archive. The
# caller sets root and version, and SOURCE_DATE_EPOCH before it makes them.

# in_git_tree: true when root is the top of a git work tree and git is
# installed; false in a release tarball's tree, even one unpacked inside
# another repository.
in_git_tree() {
  command -v git >/dev/null 2>&1 &&
    [[ $(git -C "$root" rev-parse --show-toplevel 2>/dev/null) == "$root" ]]
}

# source_date_epoch: the time given to the packages' files when
# SOURCE_DATE_EPOCH is unset: the last commit's; with no git, the date of the
# newest release in CHANGELOG.md ("## VERSION — YYYY-MM-DD"), as Debian
# takes it from its changelog.
source_date_epoch() {
  if in_git_tree; then
    git -C "$root" log -1 --format=%ct
    return
  fi
  local date
  date=$(sed -n 's/^## [^ ]* [^ ]* \([0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\) *$/\1/p' \
    "$root/CHANGELOG.md" | head -n 1)
  if [[ -z $date ]]; then
    echo "no git, and no \"## VERSION — YYYY-MM-DD\" release in CHANGELOG.md: set SOURCE_DATE_EPOCH" >&2
    return 1
  fi
  date -u -d "$date" +%s
}

# release_tarball FILE: the source as git archive gives it, under
# point-distance-<version>/, gzipped without name or time. In a git tree,
# the last commit, with its time on every file. Otherwise (a tree unpacked
# from this tarball) the files git would not ignore (.gitignore: the build
# folders and Python's bytecode), with the modes git archive gives and the
# time of SOURCE_DATE_EPOCH.
release_tarball() {
  local file=$1 prefix=point-distance-$version
  if in_git_tree; then
    if [[ -n $(git -C "$root" status --porcelain --untracked-files=no) ]]; then
      echo "warning: uncommitted changes are in neither the release tarball nor the Debian packages" >&2
    fi
    git -C "$root" archive --format=tar --prefix="$prefix/" HEAD | gzip -9n >"$file"
    return
  fi
  (cd "$root" && find . \( -path './build*' -o -name __pycache__ -o -name '*.pyc' -o -name .git \) \
    -prune -o -print) | LC_ALL=C sort |
    tar -C "$root" --create --no-recursion --files-from=- --format=gnu \
      --transform="s,^\\.,$prefix,S" --owner=root:0 --group=root:0 --mode=u=rwX,g=rwX,o=rX \
      --mtime="@$SOURCE_DATE_EPOCH" | gzip -9n >"$file"
}

# portable_build TREE: sets portable_build to the build folder in TREE of the
# portable archive's executable, portable_options to its configure options
# and portable_c_library to its C library: musl's static PIE (build-linux-musl/, with
# cmake/toolchains/<processor>-linux-musl.cmake) where musl has a toolchain
# file for this machine's processor, glibc's static PIE (build-static/,
# POINT_DISTANCE_STATIC_PIE) elsewhere.
portable_build() {
  local toolchain
  toolchain=$1/cmake/toolchains/$(uname -m)-linux-musl.cmake
  if [[ -f $toolchain ]]; then
    portable_build=$1/build-linux-musl
    portable_options=("-DCMAKE_TOOLCHAIN_FILE=$toolchain")
    portable_c_library=musl
  else
    portable_build=$1/build-static
    portable_options=(-DPOINT_DISTANCE_STATIC_PIE=ON)
    portable_c_library=glibc
  fi
}

# portable_archive BUILD FOLDER: point-distance-<version>-linux-<processor>.tar.gz
# in FOLDER, for the processor of this machine, which BUILD (a native one)
# is for: what BUILD installs (the static PIE, stripped, the manual pages,
# the guide, the licence and the changelog), under a folder of that name laid
# out as a prefix (bin/, share/), so that man finds the pages of a bin/ on
# PATH. Modes 0755 and 0644, root as owner, the time of SOURCE_DATE_EPOCH,
# in name order. Sets portable to the archive's path.
portable_archive() {
  local build=$1 folder=$2 name stage
  name=point-distance-$version-linux-$(uname -m)
  stage=$(mktemp -d)
  cmake --install "$build" --strip --prefix "$stage/$name" >/dev/null
  chmod -R u=rwX,go=rX "$stage/$name"
  tar -C "$stage" --create --sort=name --format=gnu --owner=root:0 --group=root:0 \
    --mtime="@$SOURCE_DATE_EPOCH" "$name" | gzip -9n >"$folder/$name.tar.gz"
  rm -rf "$stage"
  portable=$folder/$name.tar.gz
}

# The Debian builds run as an ordinary user: as root, as nobody, which owns
# the build's folder; offline where the machine can make a network
# namespace (unshare -n; an ordinary user's needs a user namespace too).
debian_runner=()
debian_offline=no
if [[ $(id -u) == 0 ]]; then
  if unshare --net true 2>/dev/null; then
    debian_runner=(unshare --net --)
    debian_offline=yes
  fi
  debian_runner+=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
elif unshare --map-current-user --net true 2>/dev/null; then
  debian_runner=(unshare --map-current-user --net --)
  debian_offline=yes
fi

# debian_build FOLDER TARBALL [-S|-b] [VARIABLE=VALUE]...: unpacks TARBALL in
# FOLDER as the orig tarball, with packaging/debian as debian/, and builds it
# with dpkg-buildpackage: the source and the binary packages, or with -S or
# -b only one. As an ordinary user, in a new session with no terminal and
# standard input from /dev/null, in a clean environment (PATH with no sbin,
# HOME in FOLDER) plus the variables given (DEB_BUILD_OPTIONS, CXX). The
# Maintainer is POINT_DISTANCE_PACKAGE_MAINTAINER. The log is FOLDER.log.
debian_build() {
  local folder=$1 tarball=$2 what=()
  shift 2
  if [[ ${1:-} == -S || ${1:-} == -b ]]; then
    what=("$1")
    shift
  fi
  debian_tree "$folder" "$tarball"
  debian_run "$folder" "$@" dpkg-buildpackage -us -uc "${what[@]}" >"$folder.log" 2>&1
}

# debian_tree FOLDER TARBALL: FOLDER made afresh with TARBALL as the orig
# tarball and, unpacked beside it, the source tree with packaging/debian as
# debian/, as debian_build builds it.
debian_tree() {
  local folder=$1 tarball=$2 tree=$1/point-distance-$version
  rm -rf "$folder"
  mkdir -p "$folder/home"
  cp "$tarball" "$folder/point-distance_$version.orig.tar.gz"
  tar -xzf "$tarball" -C "$folder"
  cp -R "$tree/packaging/debian" "$tree/debian"
  # dpkg-source keeps the modes of debian/ as it finds them: git's, whatever
  # the umask.
  chmod -R u=rwX,go=rX "$tree/debian"
  sed -i "s|^Maintainer: .*|Maintainer: $POINT_DISTANCE_PACKAGE_MAINTAINER|" "$tree/debian/control"
  sed -i "s|^ -- .*  | -- $POINT_DISTANCE_PACKAGE_MAINTAINER  |" "$tree/debian/changelog"
}

# debian_run FOLDER [VARIABLE=VALUE]... COMMAND...: COMMAND in FOLDER's
# source tree, run as debian_build runs dpkg-buildpackage.
debian_run() {
  local folder=$1 variables=()
  shift
  while [[ ${1:-} == *=* ]]; do
    variables+=("$1")
    shift
  done
  if [[ $(id -u) == 0 ]]; then
    chown -R nobody:nogroup "$folder"
  fi
  (cd "$folder/point-distance-$version" &&
    "${debian_runner[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin "HOME=$folder/home" \
      LANG=C.UTF-8 "${variables[@]}" setsid --wait "$@" </dev/null)
}
