# shellcheck shell=bash
# The environment Debian's emscripten needs on any machine: its node modules where the node on
# PATH is not Debian's, and Debian's python, which runs emcc about twice as fast as another on
# PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
export EMSDK_PYTHON=${EMSDK_PYTHON:-/usr/bin/python3}
