#!/usr/bin/python3
"""Drives the room page in Debian's headless chromium, with the keyboard alone. The scenario "room" logs in,
switches port 1 on and waits until the server reports it on, then logs off; "stale" waits for port values that are
no longer renewed and for the unit's link to go down; "busy" logs in while another client holds the room,
waits until the retry gets in, to a standing fire alert, and for a command the unit does not confirm. The password comes on standard input.

Prints one line per step reached (the test behind it acts on some of them); exits 0 when every step was
reached, 1 otherwise.
"""

import argparse
import os
import sys
import tempfile
import time

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
PHONE = {"width": 360, "height": 740, "deviceScaleFactor": 1, "mobile": True}
DESKTOP = {"width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False}


def step(text):
    print(text, flush=True)


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--no-first-run", "--disable-extensions", "--lang=de-DE", f"--user-data-dir={profile}"):
        options.add_argument(argument)
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def text_of(driver, element_id):
    return driver.find_element(By.ID, element_id).text


def shown(driver, element_id):
    return driver.find_element(By.ID, element_id).is_displayed()


def log_in(driver, wait, url, user, password):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)
    driver.get(url)
    name = wait.until(lambda d: d.find_element(By.ID, "name"))
    name.send_keys(user)
    name.send_keys(Keys.TAB)
    driver.switch_to.active_element.send_keys(password + Keys.ENTER)


def log_off(driver, wait):
    driver.find_element(By.ID, "logoff").send_keys(Keys.ENTER)
    wait.until(lambda d: shown(d, "login-view") and text_of(d, "login-message") == "You are logged off.")
    step("logged off")


def save_both(driver, folder, name):
    driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
    driver.save_screenshot(os.path.join(folder, f"web-{name}-phone.png"))
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", DESKTOP)
    driver.save_screenshot(os.path.join(folder, f"web-{name}-desktop.png"))
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)


def stale(driver, url, user, password, screenshots):
    wait = WebDriverWait(driver, 20, poll_frequency=0.05)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)
    driver.get(url)
    # The forgot-password form checks the address's form before it asks the server.
    wait.until(lambda d: d.find_element(By.ID, "forgot")).click()
    address = driver.find_element(By.ID, "address")
    address.send_keys("anna.example.org" + Keys.ENTER)
    if "e-mail address" not in text_of(driver, "login-message") or text_of(driver, "connection") != "Not connected":
        raise AssertionError(f"an address without @ was sent: {text_of(driver, 'login-message')!r}")
    step("address form checked")
    log_in(driver, wait, url, user, password)
    wait.until(lambda d: text_of(d, "unit-state") == "on" and text_of(d, "state1") == "off")
    step("logged in")

    # The unit falls silent (the test makes it so on this line): the port values go stale after 2 s.
    step("make the unit silent")
    wait.until(lambda d: shown(d, "ports-since"))
    step(f"ports stale at {int(time.time() * 1000)}")
    since = text_of(driver, "ports-since")
    if not since.startswith("no update since ") or "is-stale" not in driver.find_element(
            By.CSS_SELECTOR, ".ports").get_attribute("class"):
        raise AssertionError(f"the ports are not marked stale: {since!r}")
    if shown(driver, "unit-since"):
        raise AssertionError("the unit state is marked stale while [STATE] lines come")
    if screenshots:
        save_both(driver, screenshots, "stale")

    # The link goes down (the test takes it down on this line).
    step("disconnect the unit")
    wait.until(lambda d: text_of(d, "unit-state") == "not connected" and shown(d, "unit-off"))
    if driver.find_element(By.ID, "switch2").is_enabled():
        raise AssertionError("the switches stay enabled while the unit is not connected")
    step("unit not connected shown")
    log_off(driver, wait)


def busy(driver, url, user, password, screenshots):
    wait = WebDriverWait(driver, 20, poll_frequency=0.05)
    log_in(driver, wait, url, user, password)
    wait.until(lambda d: shown(d, "busy"))
    if text_of(driver, "busy-message") != "The room is in use by another client.":
        raise AssertionError(f"busy room shows {text_of(driver, 'busy-message')!r}")
    step("room in use shown")
    if screenshots:
        save_both(driver, screenshots, "busy")
    # The test frees the room once it has seen this line; a retry then gets in.
    wait.until(lambda d: shown(d, "room-view"))
    step("in after a retry")
    wait.until(lambda d: shown(d, "fire") and text_of(d, "temperature") == "FIRE")
    step("fire banner after a late login")

    # The polling has stopped: the time and temperature go stale, and no command is confirmed.
    wait.until(lambda d: shown(d, "time-since"))
    step("time and temperature stale")
    switch = driver.find_element(By.ID, "switch1")
    switch.send_keys(Keys.SPACE)
    if text_of(driver, "state1") != "turning on…" or switch.get_attribute("aria-checked") != "true":
        raise AssertionError(f"the pressed switch shows {text_of(driver, 'state1')!r}")
    wait.until(lambda d: "The unit did not confirm" in text_of(d, "room-message"))
    if text_of(driver, "state1") != "?" or switch.get_attribute("aria-checked") != "false":
        raise AssertionError(f"the switch shows {text_of(driver, 'state1')!r}, not the unknown reported state")
    step("unconfirmed command shown")
    if screenshots:
        save_both(driver, screenshots, "fire")

    # The server cuts the connection (the test does on this line): Reconnect logs in again by itself.
    step("cut the connection")
    wait.until(lambda d: shown(d, "lost"))
    driver.find_element(By.ID, "reconnect").send_keys(Keys.ENTER)
    wait.until(lambda d: shown(d, "room-view") and not shown(d, "lost") and not shown(d, "login-view"))
    step("reconnected")
    log_off(driver, wait)


def run(driver, url, user, password, label, screenshots):
    wait = WebDriverWait(driver, 20, poll_frequency=0.05)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)
    driver.get(url)
    name = wait.until(lambda d: d.find_element(By.ID, "name"))
    origin = url.rstrip("/")
    loaded = driver.execute_script("return performance.getEntriesByType('resource').map(e => e.name)")
    foreign = [entry for entry in loaded if not entry.startswith(origin)]
    if foreign:
        raise AssertionError(f"loaded from elsewhere: {foreign}")
    step("page loaded")

    name.send_keys(user)
    name.send_keys(Keys.TAB)
    if driver.switch_to.active_element.get_attribute("id") != "password":
        raise AssertionError("Tab from the name does not reach the password")
    driver.switch_to.active_element.send_keys(password + Keys.ENTER)
    wait.until(lambda d: d.find_element(By.ID, "room-view").is_displayed())
    wait.until(lambda d: text_of(d, "label1") == label)
    step(f"logged in, port 1 is labelled {label}")
    if driver.find_element(By.ID, "password").get_attribute("value") != "":
        raise AssertionError("the password stays in the form")
    if driver.execute_script("return localStorage.length + sessionStorage.length + document.cookie.length") != 0:
        raise AssertionError("the page stores something")

    wait.until(lambda d: text_of(d, "unit-state") == "on" and text_of(d, "state1") == "off")
    step("unit on, port 1 off")
    switch = driver.find_element(By.ID, "switch1")
    switch.send_keys(Keys.SPACE)
    wait.until(lambda d: switch.get_attribute("aria-checked") == "true" and text_of(d, "state1") == "on")
    step("port 1 on")

    if screenshots:
        take_screenshots(driver, wait, screenshots)

    log_off(driver, wait)


def take_screenshots(driver, wait, folder):
    # A motor on its way and the temperature, which comes every ninth tick, make a fuller picture.
    driver.find_element(By.CSS_SELECTOR, 'button[data-port="5"][data-direction="left"]').send_keys(Keys.ENTER)
    wait.until(lambda d: text_of(d, "temperature") not in ("?", ""))
    wait.until(lambda d: text_of(d, "state5").startswith("moving"))
    driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
    driver.save_screenshot(os.path.join(folder, "web-phone.png"))
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", DESKTOP)
    driver.save_screenshot(os.path.join(folder, "web-desktop.png"))
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", PHONE)
    step(f"screenshots in {folder}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("url", help="the page, e.g. http://127.0.0.1:35480/")
    parser.add_argument("--user", required=True)
    parser.add_argument("--label", help="the label the server gives port 1 (scenario room)")
    parser.add_argument("--scenario", choices=("room", "stale", "busy"), default="room")
    parser.add_argument("--screenshots", metavar="FOLDER", help="save the phone and desktop screenshots there")
    arguments = parser.parse_args()
    password = sys.stdin.readline().rstrip("\n")
    with tempfile.TemporaryDirectory() as profile:
        driver = start_browser(profile)
        try:
            if arguments.scenario == "stale":
                stale(driver, arguments.url, arguments.user, password, arguments.screenshots)
            elif arguments.scenario == "busy":
                busy(driver, arguments.url, arguments.user, password, arguments.screenshots)
            else:
                run(driver, arguments.url, arguments.user, password, arguments.label, arguments.screenshots)
        except (AssertionError, WebDriverException) as error:
            print(f"failed: {type(error).__name__}: {error}", flush=True)
            return 1
        finally:
            driver.quit()
    return 0


if __name__ == "__main__":
    sys.exit(main())
