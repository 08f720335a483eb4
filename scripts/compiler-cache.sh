# Sourced by the build scripts: compile through ccache when it is installed, so a second clone or
# a rebuild on the same machine takes the objects it already compiled. Paths are hashed relative to
# the clone, so clones in other folders share the cache.
cache_launcher=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
    cache_launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
