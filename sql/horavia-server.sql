-- Makes what the program needs in an office's PostgreSQL database. Run it once, as a superuser
-- or the database's owner, in the database the office will use:
--
--     createdb horavia
--     psql -d horavia -v ON_ERROR_STOP=1 -f sql/horavia-server.sql
--     psql -d horavia -c '\password horavia_app'
--
-- It is safe to run again (after an upgrade that adds tables or indexes). The program logs in as
-- horavia_app, which may read and change rows of these tables and nothing else: no tables made
-- or dropped, no other schema, no superuser rights.

\set ON_ERROR_STOP on

DO $$
BEGIN
    CREATE ROLE horavia_app LOGIN;
EXCEPTION WHEN duplicate_object THEN
    NULL;
END
$$;

CREATE SCHEMA IF NOT EXISTS horavia;
REVOKE ALL ON SCHEMA horavia FROM PUBLIC;
SET search_path = horavia;

\ir horavia-tables.sql

GRANT USAGE ON SCHEMA horavia TO horavia_app;
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA horavia TO horavia_app;
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA horavia TO horavia_app;
ALTER ROLE horavia_app SET search_path = horavia;
