#!/usr/bin/env bash
# Throwaway database servers for a test run.
#
#   scripts/servers.sh <command> [args...]
#       Starts a PostgreSQL 15 server and a MariaDB server (each with its own
#       data folder, socket folder and a free port on 127.0.0.1), registers
#       their ODBC drivers and data sources in an odbcinst.ini/odbc.ini of this
#       run (ODBCSYSINI), exports the connection strings the tests read, runs
#       the command, and stops and removes everything when it ends.
#
#   scripts/servers.sh stop|start <pg-spare|mariadb-spare>
#       Stops or starts one of the two spare servers, for tests that take a
#       server away in the middle of a session. Needs CORVANE_TEST_SERVERS_DIR.
#
# Runs as root (the servers run as the postgres and mysql users) or as an
# ordinary user (the servers run as that user).
set -euo pipefail

PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}
MARIADBD=${MARIADBD:-$(command -v mariadbd || echo /usr/sbin/mariadbd)}
ODBC_DRIVER_DIR=${ODBC_DRIVER_DIR:-/usr/lib/x86_64-linux-gnu/odbc}

log() { printf 'servers.sh: %s\n' "$*" >&2; }

as_user() { # as_user <user> <command...>
    local user=$1
    shift
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u "$user" -- "$@"
    else
        "$@"
    fi
}

CHOSEN_PORTS=" "
free_port() { # sets PORT to a port nothing listens on and not chosen before
    local port
    for _ in $(seq 1 200); do
        port=$((20000 + RANDOM % 30000))
        case "$CHOSEN_PORTS" in *" $port "*) continue ;; esac
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            if ! grep -q ":$(printf '%04X' "$port") " /proc/net/tcp 2>/dev/null; then
                CHOSEN_PORTS="$CHOSEN_PORTS$port "
                PORT=$port
                return 0
            fi
        fi
    done
    log "no free port found"
    return 1
}

# --- PostgreSQL -------------------------------------------------------------

pg_user() { [ "$(id -u)" -eq 0 ] && echo postgres || id -un; }

pg_init() { # pg_init <dir> <port>
    local dir=$1 port=$2 user
    user=$(pg_user)
    mkdir -p "$dir/data" "$dir/socket"
    [ "$(id -u)" -eq 0 ] && chown -R "$user:" "$dir"
    chmod 700 "$dir/data"
    as_user "$user" "$PG_BIN/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 \
        --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 || {
        cat "$dir/initdb.log" >&2
        return 1
    }
    cat >>"$dir/data/postgresql.conf" <<EOF
port = $port
listen_addresses = '127.0.0.1'
unix_socket_directories = '$dir/socket'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 200
EOF
    echo "$port" >"$dir/port"
}

pg_start() { # pg_start <dir>
    local dir=$1
    as_user "$(pg_user)" "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
        >/dev/null || {
        cat "$dir/server.log" >&2
        return 1
    }
}

pg_stop() { # pg_stop <dir>
    local dir=$1
    [ -f "$dir/data/postmaster.pid" ] || return 0
    as_user "$(pg_user)" "$PG_BIN/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null || true
}

pg_create_database() { # pg_create_database <dir> <name>
    local dir=$1 name=$2
    as_user "$(pg_user)" "$PG_BIN/createdb" -h "$dir/socket" -p "$(cat "$dir/port")" \
        -U postgres "$name"
}

# --- MariaDB ----------------------------------------------------------------

my_user() { [ "$(id -u)" -eq 0 ] && echo mysql || id -un; }

my_init() { # my_init <dir> <port>
    local dir=$1 port=$2 user
    user=$(my_user)
    mkdir -p "$dir/data" "$dir/socket" "$dir/tmp"
    [ "$(id -u)" -eq 0 ] && chown -R "$user:" "$dir"
    cat >"$dir/my.cnf" <<EOF
[mariadbd]
datadir = $dir/data
socket = $dir/socket/mysqld.sock
pid-file = $dir/mysqld.pid
tmpdir = $dir/tmp
port = $port
bind-address = 127.0.0.1
log-error = $dir/server.log
skip-name-resolve
innodb_flush_log_at_trx_commit = 0
innodb_buffer_pool_size = 32M
innodb_log_file_size = 16M
innodb_doublewrite = 0
max_connections = 200
character-set-server = utf8mb4
collation-server = utf8mb4_general_ci
EOF
    echo "$port" >"$dir/port"
    mariadb-install-db --defaults-file="$dir/my.cnf" --user="$user" --skip-test-db \
        --auth-root-authentication-method=socket >"$dir/install.log" 2>&1 || {
        cat "$dir/install.log" >&2
        return 1
    }
}

my_start() { # my_start <dir>
    local dir=$1
    setsid "$MARIADBD" --defaults-file="$dir/my.cnf" --user="$(my_user)" \
        </dev/null >>"$dir/server.log" 2>&1 &
    for _ in $(seq 1 600); do
        if mariadb-admin --no-defaults --socket="$dir/socket/mysqld.sock" -uroot \
            --connect-timeout=1 ping >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    cat "$dir/server.log" >&2
    return 1
}

my_stop() { # my_stop <dir>
    local dir=$1 pid
    [ -f "$dir/mysqld.pid" ] || return 0
    pid=$(cat "$dir/mysqld.pid")
    mariadb-admin --no-defaults --socket="$dir/socket/mysqld.sock" -uroot shutdown \
        >/dev/null 2>&1 || kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 300); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
}

my_sql() { # my_sql <dir> <statement>
    mariadb --no-defaults --socket="$1/socket/mysqld.sock" -uroot -e "$2"
}

my_setup_user() { # my_setup_user <dir>
    my_sql "$1" "CREATE USER 'corvane'@'127.0.0.1' IDENTIFIED BY 'corvane';
        GRANT ALL ON *.* TO 'corvane'@'127.0.0.1' WITH GRANT OPTION;
        CREATE DATABASE corvane_test; CREATE DATABASE corvane_other;"
}

# --- Commands used by tests -------------------------------------------------

control() { # control <stop|start> <server>
    local action=$1 server=$2 base=${CORVANE_TEST_SERVERS_DIR:?not inside a servers.sh run}
    case "$server" in
    pg-spare) "pg_$action" "$base/pg-spare" ;;
    mariadb-spare) "my_$action" "$base/mariadb-spare" ;;
    *)
        log "unknown server '$server'"
        return 2
        ;;
    esac
}

if [ $# -ge 2 ] && { [ "$1" = stop ] || [ "$1" = start ]; }; then
    control "$1" "$2"
    exit $?
fi

if [ $# -eq 0 ]; then
    echo "usage: $0 <command> [args...] | $0 stop|start pg-spare|mariadb-spare" >&2
    exit 2
fi

# --- A whole run ------------------------------------------------------------

BASE=$(mktemp -d /tmp/corvane-servers.XXXXXX)
chmod 755 "$BASE"

cleanup() {
    set +e
    pg_stop "$BASE/pg" &
    pg_stop "$BASE/pg-spare" &
    my_stop "$BASE/mariadb" &
    my_stop "$BASE/mariadb-spare" &
    wait
    rm -rf "$BASE"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

started=$(date +%s.%N)
free_port && PG_PORT=$PORT
free_port && PG_SPARE_PORT=$PORT
free_port && MY_PORT=$PORT
free_port && MY_SPARE_PORT=$PORT

# The four data folders are made side by side; the servers start once all exist.
pg_init "$BASE/pg" "$PG_PORT" &
p1=$!
pg_init "$BASE/pg-spare" "$PG_SPARE_PORT" &
p2=$!
my_init "$BASE/mariadb" "$MY_PORT" &
p3=$!
my_init "$BASE/mariadb-spare" "$MY_SPARE_PORT" &
p4=$!
wait $p1 && wait $p2 && wait $p3 && wait $p4

pg_start "$BASE/pg" &
p1=$!
pg_start "$BASE/pg-spare" &
p2=$!
my_start "$BASE/mariadb" &
p3=$!
my_start "$BASE/mariadb-spare" &
p4=$!
wait $p1 && wait $p2 && wait $p3 && wait $p4

pg_create_database "$BASE/pg" corvane_test
pg_create_database "$BASE/pg-spare" corvane_test
my_setup_user "$BASE/mariadb"
my_setup_user "$BASE/mariadb-spare"

mkdir -p "$BASE/odbc"
cat >"$BASE/odbc/odbcinst.ini" <<EOF
[PostgreSQL Unicode]
Description = PostgreSQL ODBC driver (Unicode)
Driver = $ODBC_DRIVER_DIR/psqlodbcw.so

[MariaDB]
Description = MariaDB Connector/ODBC
Driver = $ODBC_DRIVER_DIR/libmaodbc.so
EOF
cat >"$BASE/odbc/odbc.ini" <<EOF
[corvane_pg]
Driver = PostgreSQL Unicode
Servername = 127.0.0.1
Port = $PG_PORT
Database = corvane_test
Username = postgres
BoolsAsChar = 0

[corvane_pg_spare]
Driver = PostgreSQL Unicode
Servername = 127.0.0.1
Port = $PG_SPARE_PORT
Database = corvane_test
Username = postgres
BoolsAsChar = 0

[corvane_mariadb]
Driver = MariaDB
Server = 127.0.0.1
Port = $MY_PORT
Database = corvane_test
User = corvane
Password = corvane

[corvane_mariadb_spare]
Driver = MariaDB
Server = 127.0.0.1
Port = $MY_SPARE_PORT
Database = corvane_test
User = corvane
Password = corvane
EOF
chmod -R a+rX "$BASE/odbc"

export ODBCSYSINI="$BASE/odbc"
export ODBCINI="$BASE/odbc/odbc.ini"
export CORVANE_TEST_SERVERS_DIR="$BASE"
export CORVANE_TEST_SERVER_CONTROL
CORVANE_TEST_SERVER_CONTROL="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
export CORVANE_TEST_PG_DSN="DSN=corvane_pg"
export CORVANE_TEST_PG_SPARE_DSN="DSN=corvane_pg_spare"
export CORVANE_TEST_PG_DRIVER="Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$PG_PORT;Database=corvane_test;Uid=postgres;BoolsAsChar=0"
export CORVANE_TEST_MARIADB_DSN="DSN=corvane_mariadb"
export CORVANE_TEST_MARIADB_SPARE_DSN="DSN=corvane_mariadb_spare"
export CORVANE_TEST_MARIADB_DRIVER="Driver={MariaDB};Server=127.0.0.1;Port=$MY_PORT;Database=corvane_test;Uid=corvane;Pwd=corvane"

log "PostgreSQL on 127.0.0.1:$PG_PORT, MariaDB on 127.0.0.1:$MY_PORT (spares $PG_SPARE_PORT, $MY_SPARE_PORT), up in $(echo "$(date +%s.%N) - $started" | bc 2>/dev/null || echo '?') s"

status=0
"$@" || status=$?
exit $status
