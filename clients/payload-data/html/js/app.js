document.getElementById("room").dataset.ready = "1";
