# Sourced by the benchmark scripts. serve_with_nginx WORK ROOT [DEFAULT_TYPE] serves the folder ROOT
# with nginx on a free port of 127.0.0.1, keeping nginx's own files in WORK; it sets URL once nginx
# answers, and stops nginx and removes WORK when the script exits.
serve_with_nginx() {
  local work=$1 root=$2 type=${3:-application/octet-stream} port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
  mkdir -p "$work/tmp"
  cat > "$work/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 1024; }
http {
  include /etc/nginx/mime.types;
  default_type $type;
  access_log off;
  client_body_temp_path $work/tmp/body;
  proxy_temp_path $work/tmp/proxy;
  fastcgi_temp_path $work/tmp/fastcgi;
  uwsgi_temp_path $work/tmp/uwsgi;
  scgi_temp_path $work/tmp/scgi;
  server {
    listen 127.0.0.1:$port;
    root $root;
    index index.html;
  }
}
CONF
  NGINX_WORK=$work
  trap stop_nginx EXIT
  /usr/sbin/nginx -c "$work/nginx.conf" -p "$work"
  URL="http://127.0.0.1:$port/"
  for _ in $(seq 50); do
    python3 -c "import urllib.request; urllib.request.urlopen('$URL')" 2>/dev/null && break
    sleep 0.1
  done
}

stop_nginx() {
  if [[ -f "$NGINX_WORK/nginx.pid" ]]; then kill "$(cat "$NGINX_WORK/nginx.pid")" 2>/dev/null || true; fi
  sleep 0.2
  rm -rf "$NGINX_WORK"
}
