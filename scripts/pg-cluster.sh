#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the server engine's tests, from Debian's postgresql-15.
#
#   eval "$(scripts/pg-cluster.sh start)"   # makes and starts one; prints its settings as exports
#   scripts/pg-cluster.sh env               # prints them again (HORAVIA_PG_DIR must be set)
#   scripts/pg-cluster.sh stop              # stops it and removes its folder (HORAVIA_PG_DIR)
#
# The cluster lives in a scratch folder (HORAVIA_PG_DIR, made when not given), runs as an
# unprivileged account (as root: the system user hvpg, made when missing; otherwise the caller),
# listens on a socket in that folder and on 127.0.0.1 at a free port, and trusts local
# connections: it holds nothing but test data and goes away with the folder. The administrator's
# script sql/horavia-server.sql is run into its database "horavia", so the tests use the role and
# schema an office would get.
set -Eeuo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${HORAVIA_PG_BIN:-/usr/lib/postgresql/15/bin}
admin=horavia_admin

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u hvpg -- "$@"
    else
        "$@"
    fi
}

print_env() {
    local dir=$1 port
    port=$(cat "$dir/port")
    echo "export HORAVIA_PG_DIR='$dir'"
    echo "export HORAVIA_PG_SOCKET='$dir/socket'"
    echo "export HORAVIA_PG_PORT='$port'"
    echo "export HORAVIA_PG_TCP_HOST='127.0.0.1'"
    echo "export HORAVIA_PG_ADMIN_USER='$admin'"
    echo "export HORAVIA_PG_DATABASE='horavia'"
    echo "export HORAVIA_PG_APP_USER='horavia_app'"
}

free_port() {
    local p
    for _ in $(seq 1 50); do
        p=$((20000 + RANDOM % 30000))
        if [ -z "$(ss -Hltn "sport = :$p" 2>/dev/null)" ]; then
            echo "$p"
            return 0
        fi
    done
    return 1
}

start() {
    [ -x "$bin/initdb" ] || { echo "pg-cluster: $bin/initdb not found (package postgresql-15)" >&2; return 1; }
    if [ "$(id -u)" -eq 0 ] && ! getent passwd hvpg >/dev/null; then
        useradd --system --no-create-home --shell /usr/sbin/nologin hvpg
    fi
    local dir=${HORAVIA_PG_DIR:-}
    if [ -z "$dir" ]; then
        dir=$(mktemp -d "${TMPDIR:-/tmp}/horavia-pg.XXXXXX")
    fi
    mkdir -p "$dir/socket"
    chmod 755 "$dir"
    [ "$(id -u)" -eq 0 ] && chown -R hvpg: "$dir"
    # Whatever fails from here on leaves no server running and no folder behind.
    trap 'HORAVIA_PG_DIR="$dir" stop' ERR
    as_owner "$bin/initdb" -D "$dir/data" -U "$admin" --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
        cat "$dir/initdb.log" >&2
        HORAVIA_PG_DIR="$dir" stop
        return 1
    }
    local port tries=0
    while :; do
        port=$(free_port) || { echo "pg-cluster: no free port" >&2; return 1; }
        echo "$port" >"$dir/port"
        [ "$(id -u)" -eq 0 ] && chown hvpg: "$dir/port"
        # Small and quick: a throwaway cluster needs no durability across power cuts.
        if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 start -o \
            "-k '$dir/socket' -h 127.0.0.1 -p $port -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=100 -c shared_buffers=32MB" \
            >/dev/null 2>&1; then
            break
        fi
        tries=$((tries + 1))
        if [ "$tries" -ge 3 ]; then
            tail -20 "$dir/server.log" >&2 || true
            HORAVIA_PG_DIR="$dir" stop
            return 1
        fi
    done
    as_owner "$bin/../bin/psql" -h "$dir/socket" -p "$port" -U "$admin" -d postgres -qAt -v ON_ERROR_STOP=1 \
        -c "CREATE DATABASE horavia" >/dev/null
    # The administrator's script, as an office would run it (it needs no password here).
    as_owner env PGOPTIONS='--client-min-messages=warning' "$bin/psql" -h "$dir/socket" -p "$port" -U "$admin" \
        -d horavia -qAt -v ON_ERROR_STOP=1 -f "$here/sql/horavia-server.sql" >"$dir/admin-script.log" 2>&1 || {
        cat "$dir/admin-script.log" >&2
        HORAVIA_PG_DIR="$dir" stop
        return 1
    }
    trap - ERR
    print_env "$dir"
}

stop() {
    local dir=${HORAVIA_PG_DIR:?HORAVIA_PG_DIR is not set}
    if [ -d "$dir/data" ]; then
        as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    case "$dir" in
    */horavia-pg.*) rm -rf "$dir" ;;
    esac
}

case "${1:-}" in
start) start ;;
stop) stop ;;
env) print_env "${HORAVIA_PG_DIR:?HORAVIA_PG_DIR is not set}" ;;
*)
    echo "usage: $0 start|stop|env" >&2
    exit 2
    ;;
esac
