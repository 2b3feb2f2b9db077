// The room in a browser: the client protocol over the server's web socket. One text message is one line of
// the protocol; commands end with CR LF as over TCP. The password is sent once and never kept.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const SWITCHES = [1, 2, 3, 4];
  const MOTORS = { 5: 'MOTOR1', 6: 'MOTOR2' };
  const MOTOR_TEXT = {
    left: 'left',
    right: 'right',
    movingleft: 'moving left',
    movingright: 'moving right',
  };
  const UNIT_TEXT = { UnitOn: 'on', UnitOff: 'off', Reset: 'reset' };

  // What the page is doing with its socket: nothing, logging in, asking for the login data, serving the
  // room, or logging off.
  let phase = 'idle';
  let socket = null;
  let opened = false;
  let mailOutcome = '';
  let fireShown = false;

  function setConnection(text, state) {
    $('connection').textContent = text;
    $('connection').dataset.state = state;
  }

  function say(where, text, kind = 'info') {
    const element = $(where);
    element.textContent = text;
    element.dataset.kind = kind;
  }

  function showLogin(message, kind = 'info') {
    $('room-view').hidden = true;
    $('login-view').hidden = false;
    setBusy(false);
    say('login-message', message, kind);
    if (message)
      $('login-title').focus();
  }

  function showRoom() {
    $('login-view').hidden = true;
    $('room-view').hidden = false;
    $('lost').hidden = true;
    $('room-view').classList.remove('stale');
    setControlsEnabled(true);
    say('room-message', '');
    $('room-title').focus();
  }

  function setBusy(busy) {
    for (const id of ['login-button', 'mail-button', 'name', 'password', 'address'])
      $(id).disabled = busy;
  }

  function setControlsEnabled(enabled) {
    for (const button of $('room-view').querySelectorAll('.ports button, .actions button'))
      button.disabled = !enabled;
  }

  function socketUrl() {
    return (location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/socket';
  }

  function closeSocket() {
    if (!socket)
      return;
    const old = socket;
    socket = null;
    old.onopen = old.onmessage = old.onclose = null;
    old.close();
  }

  // Opens a socket whose first message is the login line; the line is dropped once sent.
  function connect(loginLine, nextPhase) {
    closeSocket();
    phase = nextPhase;
    opened = false;
    setBusy(true);
    setConnection('Connecting…', 'busy');
    let line = loginLine;
    const ws = new WebSocket(socketUrl());
    socket = ws;
    ws.onopen = () => {
      opened = true;
      setConnection('Connected', 'on');
      ws.send(line);
      line = null;
    };
    ws.onmessage = (event) => {
      if (ws === socket)
        handleLine(String(event.data));
    };
    ws.onclose = () => {
      if (ws === socket)
        closed();
    };
  }

  function send(line) {
    if (socket && socket.readyState === WebSocket.OPEN && phase === 'room')
      socket.send(line + '\r\n');
  }

  // The socket closed without the page asking for it.
  function closed() {
    socket = null;
    setConnection('Not connected', 'off');
    const was = phase;
    phase = 'idle';
    if (was === 'room') {
      $('lost-message').textContent = 'The connection to the server is lost.';
      $('lost').hidden = false;
      $('room-view').classList.add('stale');
      setControlsEnabled(false);
      $('reconnect').focus();
    } else if (was === 'login' || was === 'mail') {
      showLogin(opened ? 'The server closed the connection. Please try again.'
                       : 'The server cannot be reached. It may be serving another client or not hosting.',
                'error');
    } else if (was === 'leaving') {
      showLogin('You are logged off.');
    }
  }

  // The server ends the session; its reason, if any, follows the tag.
  function serverDisconnects(reason) {
    const was = phase;
    phase = 'idle';
    closeSocket();
    setConnection('Not connected', 'off');
    if (was === 'leaving')
      showLogin('You are logged off.');
    else if (was === 'mail')
      showLogin(mailOutcome || reason, mailOutcome === 'Mail sent' ? 'info' : 'error');
    else if (reason === 'Another client is connected')
      showLogin('The room is in use by another client. Please try again later.', 'error');
    else
      showLogin(reason ? 'The server ended the connection: ' + reason : 'The server ended the connection.',
                'error');
  }

  function setLabel(port, text) {
    $('label' + port).textContent = text || 'Port ' + port;
  }

  function setSwitch(port, value) {
    const on = value === 'on';
    const button = $('switch' + port);
    button.setAttribute('aria-checked', String(on));
    button.classList.remove('pending');
    $('state' + port).textContent = on ? 'on' : 'off';
  }

  function setMotor(port, value) {
    const state = $('state' + port);
    state.textContent = MOTOR_TEXT[value] || value;
    state.dataset.motor = value;
  }

  function showFire() {
    if (fireShown)
      return;
    fireShown = true;
    const time = $('time').textContent;
    $('fire-time').textContent = time && time !== '?' ? ' (server time ' + time + ')' : '';
    $('fire').hidden = false;
    $('temperature').textContent = 'FIRE';
    document.title = 'FIRE – Room control';
    document.body.classList.add('on-fire');
    if (navigator.vibrate)
      navigator.vibrate([600, 300, 600, 300, 600]);
  }

  function handleLine(line) {
    const bracket = line.startsWith('[') ? line.indexOf(']') : -1;
    const tag = bracket >= 0 ? line.slice(0, bracket + 1) : '';
    const argument = bracket >= 0 ? line.slice(bracket + 1) : line;
    const port = /^\[(?:LABEL_)?PORT([1-6])\]$/.exec(tag);
    if (tag === '[AUTHORIZE]') {
      phase = 'room';
      showRoom();
    } else if (port && tag.startsWith('[LABEL_')) {
      setLabel(port[1], argument);
    } else if (port) {
      const number = Number(port[1]);
      if (number <= 4)
        setSwitch(number, argument);
      else
        setMotor(number, argument);
    } else if (tag === '[STATE]') {
      $('unit-state').textContent = UNIT_TEXT[argument] || argument;
      if (argument === 'Reset')
        say('room-message', 'The unit reported a reset.');
    } else if (tag === '[TIME]') {
      $('time').textContent = argument;
    } else if (tag === '[TEMP]') {
      if (argument === 'Fire')
        showFire();
      else if (!fireShown)
        $('temperature').textContent = argument === '' ? 'no answer' : argument + ' °C';
    } else if (tag === '[MAILER]') {
      mailOutcome = argument;
      say('login-message', argument, argument.startsWith('An error') ? 'error' : 'info');
    } else if (tag === '[DISCONNECT]') {
      serverDisconnects(argument);
    } else if (tag === '[ERROR]') {
      handleError(argument);
    } else if (line === 'Unknown Command.') {
      say('room-message', 'The server did not understand a command.', 'error');
    }
  }

  function handleError(argument) {
    if (phase === 'room') {
      say('room-message', argument === 'Error404' ? 'The unit refused to report its ports.' : argument, 'error');
      return;
    }
    const wasMail = phase === 'mail';
    phase = 'idle';
    closeSocket();
    setConnection('Not connected', 'off');
    if (argument === 'Unknown User or Password')
      showLogin(wasMail ? 'No user has this e-mail address.' : 'Unknown user or wrong password.', 'error');
    else
      showLogin(argument, 'error');
    if (!wasMail)
      $('password').focus();
  }

  $('login-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const name = $('name').value;
    const password = $('password');
    say('login-message', 'Logging in…');
    connect('[AUTHORIZE]' + name + ',' + password.value, 'login');
    password.value = '';
  });

  $('mail-form').addEventListener('submit', (event) => {
    event.preventDefault();
    mailOutcome = '';
    say('login-message', 'Asking the server to mail your login data…');
    connect('[AUTHORIZE]' + $('address').value, 'mail');
  });

  for (const number of SWITCHES) {
    $('switch' + number).addEventListener('click', (event) => {
      const button = event.currentTarget;
      const on = button.getAttribute('aria-checked') !== 'true';
      button.classList.add('pending');
      send('[SWITCH' + number + ']' + (on ? 'on' : 'off'));
    });
  }

  for (const button of document.querySelectorAll('.motor-buttons button')) {
    button.addEventListener('click', () => {
      send('[' + MOTORS[button.dataset.port] + ']' + button.dataset.direction);
    });
  }

  $('reset').addEventListener('click', () => {
    send('[RESET]');
    say('room-message', 'Reset sent to the unit.');
  });

  $('logoff').addEventListener('click', () => {
    if (!socket || socket.readyState !== WebSocket.OPEN) {
      serverDisconnects('');
      return;
    }
    send('[DISCONNECT]');
    phase = 'leaving';
    // The server answers "[DISCONNECT]"; a server that does not is left all the same.
    const leaving = socket;
    setTimeout(() => {
      if (socket === leaving && phase === 'leaving')
        serverDisconnects('');
    }, 3000);
  });

  $('reconnect').addEventListener('click', () => {
    showLogin('Log in again to reconnect.');
    $('password').focus();
  });

  window.addEventListener('pagehide', closeSocket);

  const local = ['localhost', '127.0.0.1', '[::1]'].includes(location.hostname);
  $('plain-note').hidden = location.protocol !== 'http:' || local;
  setConnection('Not connected', 'off');
})();
