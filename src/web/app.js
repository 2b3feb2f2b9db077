// The room in a browser: the client protocol over the server's web socket. One text message is one line of
// the protocol; commands end with CR LF as over TCP. The password stays in this open page's memory only, to
// try a busy room again and to reconnect; it is never stored.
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
  const UNIT_TEXT = { UnitOn: 'on', UnitOff: 'not connected', Reset: 'reset' };
  const BUSY = 'Another client is connected';

  // Every wait of the page, in milliseconds; "?timing=0.1" shortens them all for tests.
  const scale = Math.min(1, Math.max(0.01, Number(new URLSearchParams(location.search).get('timing')) || 1));
  const WAIT = {
    portsStale: 2000 * scale,
    stateStale: 2000 * scale,
    clockStale: 6000 * scale,
    confirm: 3000 * scale,
    retry: 10000 * scale,
    slowAnswer: 1000 * scale,
    logoff: 3000,
  };
  // Refusals in a row after which the server holds back its answers to this address.
  const THROTTLED_AFTER = 3;

  // What the page is doing with its socket: nothing, logging in, asking for the login data, serving the
  // room, or logging off.
  let phase = 'idle';
  let socket = null;
  let opened = false;
  let mailOutcome = '';
  let fireShown = false;
  // The name and password of the login in progress or in use, for a retry or a reconnect.
  let credentials = null;
  let retryTimer = null;
  let slowTimer = null;
  let refusals = 0;
  // The last reported state of each switch, and the command still waiting for the unit's confirmation.
  const reported = {};
  const pending = {};
  // When each kind of status line came last (performance.now() and the wall clock), for the stale marks.
  const lastSeen = { ports: null, state: null, clock: null };

  function setText(element, text) {
    // Unchanged text is not set again, so that live regions announce changes only.
    if (element.textContent !== text)
      element.textContent = text;
  }

  function setConnection(text, state) {
    setText($('connection'), text);
    $('connection').dataset.state = state;
  }

  function say(where, text, kind = 'info') {
    const element = $(where);
    element.textContent = text;
    element.dataset.kind = kind;
  }

  function showLogin(message, kind = 'info') {
    stopRetrying();
    $('room-view').hidden = true;
    $('login-view').hidden = false;
    setBusy(false);
    say('login-message', message, kind);
    if (message)
      $('login-title').focus();
  }

  function showRoom() {
    stopRetrying();
    $('login-view').hidden = true;
    $('room-view').hidden = false;
    $('lost').hidden = true;
    $('room-view').classList.remove('stale');
    for (const kind of Object.keys(lastSeen))
      lastSeen[kind] = null;
    setControlsEnabled(true);
    say('room-message', '');
    $('room-title').focus();
  }

  function setBusy(busy) {
    for (const id of ['login-button', 'mail-button', 'name', 'password', 'address'])
      $(id).disabled = busy;
  }

  function setControlsEnabled(enabled) {
    for (const button of $('room-view').querySelectorAll('.ports button, .danger button, #logoff'))
      button.disabled = !enabled;
  }

  // While the unit is not connected a command would be lost: the port controls wait for it.
  function setUnitConnected(connected) {
    $('unit-off').hidden = connected;
    for (const button of $('room-view').querySelectorAll('.ports button'))
      button.disabled = !connected;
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

  // Opens a socket whose first message is the login line.
  function connect(loginLine, nextPhase) {
    closeSocket();
    clearTimeout(slowTimer);
    phase = nextPhase;
    opened = false;
    setBusy(true);
    setConnection('Connecting…', 'busy');
    const ws = new WebSocket(socketUrl());
    socket = ws;
    ws.onopen = () => {
      opened = true;
      setConnection('Connected', 'on');
      ws.send(loginLine);
    };
    ws.onmessage = (event) => {
      if (ws === socket)
        handleLine(String(event.data));
    };
    ws.onclose = () => {
      if (ws === socket)
        closed();
    };
    if (nextPhase === 'login' && refusals >= THROTTLED_AFTER) {
      // The server holds back its answer to an address after refusals: a long wait is that pause.
      slowTimer = setTimeout(() => {
        if (phase === 'login' && socket === ws)
          say('login-message', 'Too many wrong attempts from this address: the server answers after a pause');
      }, WAIT.slowAnswer);
    }
  }

  function logIn() {
    connect('[AUTHORIZE]' + credentials.name + ',' + credentials.password, 'login');
  }

  function send(line) {
    if (socket && socket.readyState === WebSocket.OPEN && phase === 'room')
      socket.send(line + '\r\n');
  }

  // The room is busy: the same login is tried again until the slot is free or the user cancels.
  function retryLater() {
    phase = 'waiting';
    $('room-view').hidden = true;
    $('login-view').hidden = false;
    $('login-form').hidden = true;
    $('forgot').hidden = true;
    say('login-message', '');
    const first = $('busy').hidden;
    $('busy').hidden = false;
    if (first)
      $('busy-cancel').focus();
    clearTimeout(retryTimer);
    retryTimer = setTimeout(() => {
      retryTimer = null;
      if (phase === 'waiting' && credentials)
        logIn();
    }, WAIT.retry);
  }

  function stopRetrying() {
    clearTimeout(retryTimer);
    retryTimer = null;
    $('busy').hidden = true;
    $('login-form').hidden = false;
    $('forgot').hidden = false;
  }

  function forgetCredentials() {
    credentials = null;
  }

  // The socket closed without the page asking for it.
  function closed() {
    socket = null;
    clearTimeout(slowTimer);
    setConnection('Not connected', 'off');
    const was = phase;
    phase = 'idle';
    if (was === 'room') {
      $('lost-message').textContent = 'The connection to the server is lost.';
      $('lost').hidden = false;
      $('room-view').classList.add('stale');
      setControlsEnabled(false);
      $('reconnect').focus();
    } else if (was === 'login' && !$('busy').hidden) {
      // Still waiting for the room: a server that cannot be reached now is tried again, too.
      retryLater();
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
    clearTimeout(slowTimer);
    setConnection('Not connected', 'off');
    if (was === 'leaving') {
      forgetCredentials();
      showLogin('You are logged off.');
    } else if (was === 'mail') {
      const failed = mailOutcome !== 'Mail sent';
      showLogin(failed ? 'The mail could not be sent now. Try again later or ask the administrator.'
                       : 'The mail with your login data has been sent.', failed ? 'error' : 'info');
    } else if (reason === BUSY && was === 'login' && credentials) {
      retryLater();
    } else if (reason === BUSY) {
      showLogin('The room is in use by another client. Please try again later.', 'error');
    } else {
      showLogin(reason ? 'The server ended the connection: ' + reason : 'The server ended the connection.',
                'error');
    }
  }

  function setLabel(port, text) {
    setText($('label' + port), text || 'Port ' + port);
  }

  function showSwitch(port) {
    const shown = pending[port] ? pending[port].wanted : reported[port];
    const button = $('switch' + port);
    button.setAttribute('aria-checked', String(shown === true));
    button.classList.toggle('pending', Boolean(pending[port]));
    const word = shown === undefined ? '?' : shown ? 'on' : 'off';
    setText($('state' + port), pending[port] ? 'turning ' + word + '…' : word);
  }

  function setSwitch(port, value) {
    reported[port] = value === 'on';
    if (pending[port] && pending[port].wanted === reported[port]) {
      clearTimeout(pending[port].timer);
      delete pending[port];
    }
    showSwitch(port);
  }

  function switchPressed(port) {
    const wanted = !(pending[port] ? pending[port].wanted : reported[port]);
    send('[SWITCH' + port + ']' + (wanted ? 'on' : 'off'));
    if (pending[port])
      clearTimeout(pending[port].timer);
    delete pending[port];
    // A command for the state the unit already reports is confirmed at once.
    if (wanted !== reported[port]) {
      pending[port] = {
        wanted,
        timer: setTimeout(() => {
          delete pending[port];
          showSwitch(port);
          say('room-message', 'The unit did not confirm: ' + $('label' + port).textContent + ' ' +
                              (wanted ? 'on' : 'off'), 'error');
        }, WAIT.confirm),
      };
    }
    showSwitch(port);
  }

  function setMotor(port, value) {
    const state = $('state' + port);
    setText(state, MOTOR_TEXT[value] || value);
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
    $('temperature-box').classList.remove('is-stale');
    if (navigator.vibrate)
      navigator.vibrate([600, 300, 600, 300, 600]);
  }

  function seen(kind) {
    lastSeen[kind] = { at: performance.now(), clock: new Date() };
  }

  function clockText(date) {
    return [date.getHours(), date.getMinutes(), date.getSeconds()].map((n) => String(n).padStart(2, '0'))
      .join(':');
  }

  // Values that no line has renewed within their time are greyed and say since when they are old.
  function markStale() {
    if (phase !== 'room')
      return;
    const now = performance.now();
    // A reported fire stands: it is never shown faded.
    const clock = fireShown ? [$('time-box')] : [$('time-box'), $('temperature-box')];
    const groups = [
      { kind: 'ports', limit: WAIT.portsStale, marked: [$('ports')], note: 'ports-since' },
      { kind: 'state', limit: WAIT.stateStale, marked: [$('unit-box')], note: 'unit-since' },
      { kind: 'clock', limit: WAIT.clockStale, marked: clock, note: 'time-since' },
    ];
    for (const group of groups) {
      const last = lastSeen[group.kind];
      const stale = last !== null && now - last.at >= group.limit;
      for (const element of group.marked)
        element.classList.toggle('is-stale', stale);
      $(group.note).hidden = !stale;
      if (stale)
        setText($(group.note), 'no update since ' + clockText(last.clock));
    }
  }

  function handleLine(line) {
    const bracket = line.startsWith('[') ? line.indexOf(']') : -1;
    const tag = bracket >= 0 ? line.slice(0, bracket + 1) : '';
    const argument = bracket >= 0 ? line.slice(bracket + 1) : line;
    const port = /^\[(?:LABEL_)?PORT([1-6])\]$/.exec(tag);
    if (tag === '[AUTHORIZE]') {
      phase = 'room';
      refusals = 0;
      clearTimeout(slowTimer);
      showRoom();
    } else if (port && tag.startsWith('[LABEL_')) {
      setLabel(port[1], argument);
    } else if (port) {
      seen('ports');
      const number = Number(port[1]);
      if (number <= 4)
        setSwitch(number, argument);
      else
        setMotor(number, argument);
    } else if (tag === '[STATE]') {
      seen('state');
      setText($('unit-state'), UNIT_TEXT[argument] || argument);
      if (argument === 'UnitOn' || argument === 'UnitOff')
        setUnitConnected(argument === 'UnitOn');
      if (argument === 'Reset')
        say('room-message', 'The unit reported a reset.');
    } else if (tag === '[TIME]') {
      seen('clock');
      setText($('time'), argument);
    } else if (tag === '[TEMP]') {
      seen('clock');
      if (argument === 'Fire')
        showFire();
      else if (!fireShown)
        setText($('temperature'), argument === '' ? 'no answer' : argument + ' °C');
    } else if (tag === '[MAILER]') {
      mailOutcome = argument;
      const failed = argument.startsWith('An error');
      say('login-message', failed ? 'The mail could not be sent now. Try again later or ask the administrator.'
                                  : argument, failed ? 'error' : 'info');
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
    clearTimeout(slowTimer);
    setConnection('Not connected', 'off');
    forgetCredentials();
    if (argument === 'Unknown User or Password' && !wasMail) {
      refusals += 1;
      // Each refusal reads as new, so that a screen reader announces it again.
      showLogin('Unknown user or wrong password.' + (refusals > 1 ? ' (refused ' + refusals + ' times in a row)' : ''),
                'error');
    } else if (argument === 'Unknown User or Password') {
      showLogin('No user has this e-mail address.', 'error');
    } else {
      showLogin(argument, 'error');
    }
    if (!wasMail)
      $('password').focus();
  }

  $('login-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const password = $('password');
    credentials = { name: $('name').value, password: password.value };
    password.value = '';
    say('login-message', 'Logging in…');
    logIn();
  });

  $('mail-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const address = $('address').value.trim();
    // Asked only with something that can be an address: the server's answer to anything else is a refusal.
    if (!/^[^\s@,]+@[^\s@,]+$/.test(address)) {
      say('login-message', 'Please enter your e-mail address, such as name@example.org.', 'error');
      $('address').focus();
      return;
    }
    mailOutcome = '';
    say('login-message', 'Asking the server to mail your login data…');
    connect('[AUTHORIZE]' + address, 'mail');
  });

  $('busy-cancel').addEventListener('click', () => {
    phase = 'idle';
    closeSocket();
    setConnection('Not connected', 'off');
    forgetCredentials();
    showLogin('Stopped waiting for the room.');
    $('name').focus();
  });

  for (const number of SWITCHES)
    $('switch' + number).addEventListener('click', () => switchPressed(number));

  for (const button of document.querySelectorAll('.motor-buttons button')) {
    button.addEventListener('click', () => {
      send('[' + MOTORS[button.dataset.port] + ']' + button.dataset.direction);
    });
  }

  $('reset').addEventListener('click', () => {
    $('reset').hidden = true;
    $('reset-confirm').hidden = false;
    $('reset-no').focus();
  });

  function closeResetQuestion() {
    $('reset-confirm').hidden = true;
    $('reset').hidden = false;
    $('reset').focus();
  }

  $('reset-no').addEventListener('click', closeResetQuestion);

  $('reset-yes').addEventListener('click', () => {
    send('[RESET]');
    closeResetQuestion();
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
    }, WAIT.logoff);
  });

  $('reconnect').addEventListener('click', () => {
    if (!credentials) {
      showLogin('Log in again to reconnect.');
      $('name').focus();
      return;
    }
    $('lost-message').textContent = 'Reconnecting…';
    logIn();
  });

  window.addEventListener('pagehide', () => {
    forgetCredentials();
    closeSocket();
  });

  setInterval(markStale, Math.min(250, WAIT.portsStale / 4));

  const local = ['localhost', '127.0.0.1', '[::1]'].includes(location.hostname);
  $('plain-note').hidden = location.protocol !== 'http:' || local;
  setConnection('Not connected', 'off');
})();
